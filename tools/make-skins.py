#!/usr/bin/env python3
"""Writes the 33 window skins into app/skin/skins.bin.

The file is the 33 blobs one after another, numbered 1 to 33 in order. A blob
is a 32-bit little-endian 1, a 32-bit little-endian byte count n, and n bytes
of skin data for our engine (app/skin):

    ".SHE"  u16 version (1)  u16 reserved (0)  u32 section count
    sections: 4-byte tag, u32 length, that many bytes
        "NAME"  UTF-8 name of the skin
        "STYL"  the Qt base style the sheet is written for ("Fusion")
        "PALT"  palette entries of 6 bytes: group, role, red, green, blue, alpha
                (group 0 active, 1 disabled, 2 inactive, 3 all groups;
                 role is the QPalette::ColorRole number)
        "QSS "  UTF-8 Qt style sheet
    "END."  u32 4  u32 CRC-32 of every byte before the "END." tag

All integers are little-endian. The output is committed, so building the
program never runs this. Run: python3 tools/make-skins.py
"""

import colorsys
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "app", "skin", "skins.bin")

# QPalette::ColorRole numbers (Qt 6).
ROLE = dict(WindowText=0, Button=1, Light=2, Midlight=3, Dark=4, Mid=5, Text=6,
            BrightText=7, ButtonText=8, Base=9, Window=10, Shadow=11, Highlight=12,
            HighlightedText=13, Link=14, LinkVisited=15, AlternateBase=16,
            ToolTipBase=18, ToolTipText=19, PlaceholderText=20)
ALL_GROUPS, DISABLED = 3, 1


def hexrgb(rgb):
    return "#%02x%02x%02x" % tuple(max(0, min(255, round(c * 255))) for c in rgb)


def hls(h, l, s):
    return hexrgb(colorsys.hls_to_rgb(h / 360.0, l, s))


def scheme(hue, sat, dark=False):
    """A coherent set of colours around one hue."""
    if dark:
        return dict(accent=hls(hue, 0.46, sat), accent_dark=hls(hue, 0.30, sat),
                    accent_light=hls(hue, 0.58, sat), pane=hls(hue, 0.17, sat * 0.25),
                    tab=hls(hue, 0.24, sat * 0.25), tab_hover=hls(hue, 0.30, sat * 0.3),
                    tab_text=hls(hue, 0.80, sat * 0.2), tab_selected_text=hls(hue, 0.85, sat),
                    border=hls(hue, 0.36, sat * 0.3), label=hls(hue, 0.88, sat * 0.15),
                    highlight=hls(hue, 0.78, sat * 0.7), scroll=hls(hue, 0.42, sat * 0.3),
                    button_text="#ffffff")
    return dict(accent=hls(hue, 0.44, sat), accent_dark=hls(hue, 0.30, sat),
                accent_light=hls(hue, 0.56, sat), pane=hls(hue, 0.965, sat * 0.35),
                tab=hls(hue, 0.89, sat * 0.35), tab_hover=hls(hue, 0.93, sat * 0.4),
                tab_text=hls(hue, 0.30, sat * 0.4), tab_selected_text=hls(hue, 0.25, sat),
                border=hls(hue, 0.72, sat * 0.3), label=hls(hue, 0.15, sat * 0.3),
                highlight=hls(hue, 0.80, sat * 0.8), scroll=hls(hue, 0.75, sat * 0.35),
                button_text="#ffffff")


# Number, name, colours. Skin 13 is the one the program attaches: a calm
# celadon that keeps black-on-white edit boxes and reads well beside the
# teal background picture.
SKINS = [
    ("晴空", scheme(205, 0.55)),
    ("珊瑚", scheme(12, 0.60)),
    ("松林", scheme(140, 0.35)),
    ("薰衣草", scheme(265, 0.35)),
    ("琥珀", scheme(38, 0.70)),
    ("石墨", scheme(210, 0.06)),
    ("深海", scheme(215, 0.45, dark=True)),
    ("樱花", scheme(340, 0.45)),
    ("橄榄", scheme(70, 0.35)),
    ("靛蓝", scheme(235, 0.45)),
    ("砖红", scheme(5, 0.45)),
    ("沙丘", scheme(32, 0.30)),
    ("青瓷", dict(accent="#4f8a80", accent_dark="#2f5d62", accent_light="#6fa398",
                  pane="#f5f9f7", tab="#d7e7e2", tab_hover="#e6f0ec", tab_text="#3d5a55",
                  tab_selected_text="#24484c", border="#a9c4bd", label="#1e2b28",
                  highlight="#bcd9d1", scroll="#b6cec8", button_text="#ffffff")),
    ("夜幕", scheme(250, 0.30, dark=True)),
    ("薄荷", scheme(160, 0.45)),
    ("葡萄", scheme(290, 0.35)),
    ("铜绿", scheme(175, 0.40)),
    ("秋叶", scheme(25, 0.55)),
    ("冰川", scheme(190, 0.40)),
    ("紫檀", scheme(320, 0.25, dark=True)),
    ("柠檬", scheme(55, 0.60)),
    ("苔藓", scheme(95, 0.30)),
    ("钴蓝", scheme(220, 0.65)),
    ("胭脂", scheme(350, 0.55)),
    ("炭火", scheme(15, 0.35, dark=True)),
    ("湖水", scheme(185, 0.55)),
    ("暮光", scheme(280, 0.45, dark=True)),
    ("陶土", scheme(20, 0.35)),
    ("竹影", scheme(120, 0.25)),
    ("月白", scheme(200, 0.15)),
    ("墨玉", scheme(160, 0.30, dark=True)),
    ("蜜桃", scheme(22, 0.75)),
    ("烟灰", scheme(0, 0.0, dark=True)),
]

QSS = """\
QTabWidget::pane {{ border: 1px solid {border}; border-radius: 4px; background: {pane}; top: -1px; }}
QTabBar::tab {{ height: 19px; padding: 0px 14px; margin-right: 2px; color: {tab_text}; background: {tab};
  border: 1px solid {border}; border-bottom: none; border-top-left-radius: 4px; border-top-right-radius: 4px; }}
QTabBar::tab:selected {{ background: {pane}; color: {tab_selected_text}; }}
QTabBar::tab:hover:!selected {{ background: {tab_hover}; }}
QPushButton {{ color: {button_text}; border: 1px solid {accent_dark}; border-radius: 4px; padding: 2px 10px;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 {accent_light}, stop:1 {accent}); }}
QPushButton:hover {{ background: {accent_light}; }}
QPushButton:pressed {{ background: {accent_dark}; }}
QPushButton:focus {{ border: 1px solid {tab_selected_text}; }}
QLineEdit, QPlainTextEdit, QTextEdit, QListView {{ border: 1px solid {border}; border-radius: 2px; background: #ffffff;
  selection-background-color: {highlight}; selection-color: #000000; }}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QListView:focus {{ border: 1px solid {accent}; }}
QListView::item:selected {{ background: {highlight}; color: #000000; }}
QLabel, QRadioButton {{ background: transparent; }}
QRadioButton {{ spacing: 4px; }}
QRadioButton::indicator {{ width: 10px; height: 10px; border: 1px solid {accent_dark}; border-radius: 6px; background: #ffffff; }}
QRadioButton::indicator:checked {{ background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, fx:0.5, fy:0.5,
  stop:0 {accent_dark}, stop:0.5 {accent_dark}, stop:0.62 #ffffff, stop:1 #ffffff); }}
QRadioButton::indicator:hover {{ border: 1px solid {accent}; }}
QScrollBar:vertical {{ background: transparent; width: 12px; margin: 0px; }}
QScrollBar::handle:vertical {{ background: {scroll}; min-height: 24px; border-radius: 4px; margin: 2px; }}
QScrollBar::handle:vertical:hover {{ background: {accent_light}; }}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {{ height: 0px; }}
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {{ background: none; }}
QScrollBar:horizontal {{ background: transparent; height: 12px; margin: 0px; }}
QScrollBar::handle:horizontal {{ background: {scroll}; min-width: 24px; border-radius: 4px; margin: 2px; }}
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {{ width: 0px; }}
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {{ background: none; }}
QMessageBox {{ background: {pane}; }}
QToolTip {{ color: {label}; background: {pane}; border: 1px solid {border}; }}
"""


def rgba(colour):
    return bytes(int(colour[i:i + 2], 16) for i in (1, 3, 5)) + b"\xff"


def palette(c):
    entries = [
        (ROLE["Window"], c["pane"]), (ROLE["WindowText"], c["label"]),
        (ROLE["Base"], "#ffffff"), (ROLE["AlternateBase"], c["pane"]),
        (ROLE["Text"], "#000000"), (ROLE["Button"], c["accent"]),
        (ROLE["ButtonText"], c["button_text"]), (ROLE["Highlight"], c["highlight"]),
        (ROLE["HighlightedText"], "#000000"), (ROLE["Link"], c["accent_dark"]),
        (ROLE["LinkVisited"], c["accent"]), (ROLE["ToolTipBase"], c["pane"]),
        (ROLE["ToolTipText"], c["label"]), (ROLE["Light"], c["tab_hover"]),
        (ROLE["Midlight"], c["tab"]), (ROLE["Mid"], c["border"]),
        (ROLE["Dark"], c["accent_dark"]), (ROLE["Shadow"], c["label"]),
        (ROLE["PlaceholderText"], "#8a8a8a"),
    ]
    out = b"".join(bytes([ALL_GROUPS, role]) + rgba(col) for role, col in entries)
    out += bytes([DISABLED, ROLE["WindowText"]]) + rgba("#8a8a8a")
    out += bytes([DISABLED, ROLE["Text"]]) + rgba("#8a8a8a")
    return out


def section(tag, body):
    assert len(tag) == 4
    return tag + struct.pack("<I", len(body)) + body


def skin_data(name, colours):
    sections = [
        section(b"NAME", name.encode("utf-8")),
        section(b"STYL", b"Fusion"),
        section(b"PALT", palette(colours)),
        section(b"QSS ", QSS.format(**colours).encode("utf-8")),
    ]
    data = b".SHE" + struct.pack("<HHI", 1, 0, len(sections)) + b"".join(sections)
    return data + b"END." + struct.pack("<II", 4, zlib.crc32(data) & 0xFFFFFFFF)


def main():
    assert len(SKINS) == 33
    blobs = []
    for name, colours in SKINS:
        data = skin_data(name, colours)
        blobs.append(struct.pack("<II", 1, len(data)) + data)
    with open(OUT, "wb") as f:
        f.write(b"".join(blobs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
