// The engine library as the program uses it: loaded with dlopen, fed the
// embedded skins and damaged data.

#include "app/skin/skin_format.h"
#include "app/skin/skin_loader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <set>
#include <string>
#include <thread>

namespace {

using liaison::embeddedSkin;
using liaison::SkinEngine;

// Shared by every test in this file: the library is loaded on first use, and when loading fails
// the failure is reported and the next call tries again, since loaded() stays false. Styling set
// by one test carries into the next, so tests attach a known skin before they compare.
SkinEngine& engine()
{
    static SkinEngine e;
    if (!e.loaded()) {
        QString error;
        EXPECT_TRUE(e.load(LIAISON_SKIN_ENGINE_FILE, &error)) << error.toStdString();
    }
    return e;
}

// Four bytes, lowest first, as the format stores counts and lengths: le32(0x01020304) gives the
// bytes 04 03 02 01.
std::string le32(std::uint32_t v)
{
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

// A section is a four-character tag, its body length as le32, then the body; section("NAME",
// "test") is 4 + 4 + 4 = 12 bytes.
std::string section(const std::string& tag, const std::string& body)
{
    return tag + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Skin data with a correct trailer, so that each case below is rejected for
// its own fault and not for a checksum.
std::string sealed(const std::string& head)
{
    // The checksum covers header and sections only; the trailer is "END.", the length 4 and the
    // checksum, 12 bytes in all, which the cut cases below rely on.
    const auto crc = skin::crc32(reinterpret_cast<const unsigned char*>(head.data()), head.size());
    return head + "END." + le32(4) + le32(crc);
}

// Twelve bytes: the magic ".SHE", the version in two bytes lowest first, two zero bytes, then the
// section count as le32.
std::string header(std::uint32_t sections, std::uint16_t version = 1)
{
    return std::string(".SHE") + char(version & 0xFF) + char(version >> 8) + std::string(2, '\0') + le32(sections);
}

const std::string kSheet = "QPushButton { color: #123456; }";

std::string goodSkin()
{
    return sealed(header(2) + section("NAME", "test") + section("QSS ", kSheet));
}

// The application-wide look that a rejected attach must leave as it was; the defaulted == compares
// all three fields.
struct Snapshot {
    QString sheet;
    QPalette palette;
    QString style;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot()
{
    // Relies on the running application being a QApplication, since styleSheet() is read through
    // it.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return {app->styleSheet(), QApplication::palette(), QApplication::style()->name()};
}

TEST(SkinEngine, AttachesSkin13ToTheApplication)
{
    // Cleared first so the QTabWidget::pane check proves skin 13 set the sheet, not an earlier
    // test.
    qApp->setStyleSheet(QString());
    ASSERT_EQ(engine().attach(embeddedSkin(13)), 1);

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_TRUE(app->styleSheet().contains(QStringLiteral("QTabWidget::pane")));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xf5, 0xf9, 0xf7));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(app->property("skinName").toString(), QStringLiteral("青瓷"));
}

TEST(SkinEngine, EverySkinIsAcceptedAndLooksDifferent)
{
    std::set<QString> sheets;
    for (int n = 1; n <= 33; ++n) {
        ASSERT_FALSE(embeddedSkin(n).empty()) << n;
        EXPECT_EQ(embeddedSkin(n).substr(0, 4), ".SHE") << n;
        ASSERT_EQ(engine().attach(embeddedSkin(n)), 1) << "skin " << n;
        // insert reports false when an identical sheet is already in the set, so any two skins
        // with the same sheet fail here.
        const bool fresh = sheets.insert(qApp->styleSheet()).second;
        EXPECT_TRUE(fresh) << "skin " << n << " repeats an earlier colour scheme";
    }
}

TEST(SkinEngine, NumbersOutsideTheSetCarryNoData)
{
    for (int n : {-1, 0, 34, 1000})
        EXPECT_TRUE(embeddedSkin(n).empty()) << n;
    // An empty view is what embeddedSkin gives for those numbers, so this is the path a missing
    // skin takes.
    EXPECT_EQ(engine().attach({}), 0);
}

TEST(SkinEngine, RejectsDamagedDataAndChangesNothing)
{
    const std::string good = goodSkin();
    std::string flipped = good;
    // Replaces the character after '#', so the body no longer matches the checksum that sealed
    // computed.
    flipped[good.find("#123456") + 1] = '9'; // content changed after sealing

    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"garbage", "this is not a skin at all, only some words"},
        {"magic in lower case", ".she" + good.substr(4)},
        {"header cut short", good.substr(0, 10)},
        {"cut before the trailer", good.substr(0, good.size() - 12)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"byte after the trailer", good + "x"},
        {"checksum does not match", flipped},
        {"unknown version", sealed(header(1, 2) + section("QSS ", kSheet))},
        {"more sections than present", sealed(header(3) + section("NAME", "x") + section("QSS ", kSheet))},
        {"section longer than the data", header(1) + "QSS " + le32(0xFFFFFFF0u) + kSheet},
        {"palette entry of 5 bytes", sealed(header(1) + section("PALT", std::string("\x03\x0a\x01\x02\x03", 5)))},
        {"palette role NoRole", sealed(header(1) + section("PALT", std::string("\x03\x11\x01\x02\x03\xff", 6)))},
        {"palette role past the last", sealed(header(1) + section("PALT", std::string("\x03\x15\x01\x02\x03\xff", 6)))},
        {"palette group past all", sealed(header(1) + section("PALT", std::string("\x04\x0a\x01\x02\x03\xff", 6)))},
        {"sheet not UTF-8", sealed(header(1) + section("QSS ", "QLabel { color: red; } \xC0\xAF"))},
        {"sheet with a NUL", sealed(header(1) + section("QSS ", std::string("QLabel {}\0x", 11)))},
        {"sheet given twice", sealed(header(2) + section("QSS ", kSheet) + section("QSS ", kSheet))},
        {"trailer inside the sections", sealed(header(2) + section("END.", "abcd") + section("QSS ", kSheet))},
    };

    // A known, non-empty state to compare against: a rejected case applied in part would change
    // the sheet, palette or style.
    ASSERT_EQ(engine().attach(embeddedSkin(13)), 1);
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(engine().attach(c.data), 0) << c.what;
        EXPECT_TRUE(snapshot() == before) << c.what;
    }
    EXPECT_EQ(engine().attach(std::string_view()), 0); // no data reaches the engine as null, 0
    EXPECT_TRUE(snapshot() == before);

    // The hand-made skin itself is fine: the cases fail for their own fault.
    EXPECT_EQ(engine().attach(good), 1);
    // Equal, not merely containing: the QSS body replaces skin 13's whole sheet.
    EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(kSheet));
}

TEST(SkinEngine, UnknownSectionsAndBaseStyleAreTolerated)
{
    // An unrecognised section tag and a base style that does not exist; the attach still succeeds
    // and the sheet is applied.
    const std::string data
        = sealed(header(3) + section("XTRA", "future") + section("STYL", "NoSuchStyle") + section("QSS ", kSheet));
    EXPECT_EQ(engine().attach(data), 1);
    EXPECT_EQ(qApp->styleSheet(), QString::fromStdString(kSheet));
}

TEST(SkinEngine, RefusesToRestyleFromAnotherThread)
{
    // Loads the engine on this thread and sets a known state first, so the worker only calls
    // attach.
    ASSERT_EQ(engine().attach(goodSkin()), 1);
    const Snapshot before = snapshot();
    // Starts at -1 so that neither success nor refusal could be mistaken for a value left
    // untouched.
    std::int32_t result = -1;
    std::thread worker([&] { result = engine().attach(embeddedSkin(13)); });
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(snapshot() == before);
}

// The window gives a few controls their own colours (grey log text, red
// warning labels); the skin must not paint over them.
TEST(SkinEngine, KeepsColoursTheWindowSetsOnItsControls)
{
    ASSERT_EQ(engine().attach(embeddedSkin(13)), 1);
    QPlainTextEdit log;
    QPalette p = log.palette();
    p.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    log.setPalette(p);
    QLabel warning;
    warning.setStyleSheet(QStringLiteral("color: #FF0000;"));
    // Polishing applies the application's style sheet to each control now, so the checks see the
    // colours the skin leaves them.
    log.ensurePolished();
    warning.ensurePolished();

    EXPECT_EQ(log.palette().color(QPalette::Text), QColor(0x80, 0x80, 0x80));
    // Base still follows skin 13's palette: only the Text role set on the control itself is kept.
    EXPECT_EQ(log.palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(warning.palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
}

} // namespace
