#!/usr/bin/env python3
"""Draws the window's pictures and icon and synthesizes the two chat sounds.

Needs ImageMagick's `convert` (with fonts-noto-cjk) and `lame`. The results
are committed under assets/, so building the program never runs this.
Run it from anywhere: python3 tools/make-assets.py
"""

import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
FONT = "Noto-Sans-CJK-SC"
FONT_BOLD = "Noto-Sans-CJK-SC-Bold"

# The calm teal-grey family the default skin is built around.
DEEP = "#2f5d62"
MID = "#5e8b7e"
PALE = "#dfeeea"


def run(*args):
    subprocess.run(list(args), check=True)


def background(path):
    # 960x606: a soft vertical gradient, a few large faint rings for depth,
    # and the program's name in the strip above the tab control.
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.join(tmp, "base.png")
        run("convert", "-size", "960x606", f"gradient:{DEEP}-{PALE}", base)
        rings = []
        for cx, cy, r in [(120, 560, 260), (880, 90, 180), (700, 620, 320), (40, 40, 90)]:
            rings += ["-draw", f"circle {cx},{cy} {cx + r},{cy}"]
        run("convert", base,
            "-fill", "none", "-stroke", "rgba(255,255,255,0.10)", "-strokewidth", "18", *rings,
            "-stroke", "rgba(255,255,255,0.18)", "-strokewidth", "1",
            "-draw", "line 0,43 960,43",
            "-stroke", "none", "-fill", "rgba(255,255,255,0.95)",
            "-font", FONT_BOLD, "-pointsize", "19", "-annotate", "+20+29", "Liaison",
            "-fill", "rgba(255,255,255,0.80)",
            "-font", FONT, "-pointsize", "15", "-annotate", "+104+28", "在线客服助手 · 中英互译",
            "-quality", "92", "-sampling-factor", "4:2:0", "-strip", path)


def hide_button(path):
    # 109x43: a rounded pill with a down arrow and "隐藏", matching the strip.
    run("convert", "-size", "109x43", f"xc:{DEEP}",
        "-fill", "rgba(255,255,255,0.16)", "-stroke", "rgba(255,255,255,0.55)", "-strokewidth", "1",
        "-draw", "roundrectangle 6,7 102,36 14,14",
        "-stroke", "none", "-fill", "white",
        "-draw", "polygon 20,17 34,17 27,26",
        "-font", FONT_BOLD, "-pointsize", "15", "-annotate", "+44+28", "隐藏",
        "-quality", "95", "-sampling-factor", "1x1", "-strip", path)


def icon(path):
    # 128x128 with alpha: a rounded square holding two overlapping speech
    # bubbles, one marked 中 and one marked A.
    run("convert", "-size", "128x128", "xc:none",
        "-fill", DEEP, "-draw", "roundrectangle 4,4 123,123 26,26",
        "-fill", MID, "-draw", "roundrectangle 4,64 123,123 26,26",
        "-fill", DEEP, "-draw", "rectangle 4,64 123,90",
        "-fill", "white", "-draw", "roundrectangle 18,22 78,68 12,12",
        "-draw", "polygon 30,66 30,82 46,66",
        "-fill", PALE, "-draw", "roundrectangle 52,54 112,100 12,12",
        "-draw", "polygon 100,98 100,114 84,98",
        "-fill", DEEP, "-font", FONT_BOLD, "-pointsize", "30", "-annotate", "+33+57", "中",
        "-font", "DejaVu-Sans-Bold", "-pointsize", "28", "-annotate", "+72+88", "A",
        "-strip", f"PNG32:{path}")


def tone(notes, rate=44100):
    """Mono 16-bit samples of a sequence of (frequency, seconds) bell-like notes."""
    out = []
    for freq, length in notes:
        n = int(rate * length)
        for i in range(n):
            t = i / rate
            attack = min(1.0, t / 0.008)
            decay = math.exp(-t * 7.0)
            v = (math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(4 * math.pi * freq * t)) / 1.35
            out.append(int(v * attack * decay * 0.55 * 32767))
    return out


def sound(path, notes):
    samples = tone(notes)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "s.wav")
        with wave.open(wav, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(struct.pack("<%dh" % len(samples), *samples))
        run("lame", "--quiet", "-b", "96", "-m", "m", wav, path)


def main():
    os.makedirs(ASSETS, exist_ok=True)
    background(os.path.join(ASSETS, "background.jpg"))
    hide_button(os.path.join(ASSETS, "hide.jpg"))
    icon(os.path.join(ASSETS, "icon.png"))
    # Customer message: a rising two-note chime. Operator message: one soft low note.
    sound(os.path.join(ASSETS, "chat.mp3"), [(880.0, 0.16), (1318.5, 0.42)])
    sound(os.path.join(ASSETS, "chat2.mp3"), [(587.3, 0.35)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
