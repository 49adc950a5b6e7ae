// The pure parts: the line the account page shows, the command a system shortcut runs, the value
// text gsettings reads and prints, and whether a session bus is there to use.

#include "app/flows/desktop_notice.h"
#include "app/platform/desktop_session.h"
#include "app/platform/gnome_shortcut.h"
#include "app/platform/gsettings_text.h"
#include "app/platform/session_bus.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace liaison;
using liaison::test::session;

namespace {

TEST(DesktopNoticeTest, SaysWhatTheDesktopDecides)
{
    using P = PortalState;
    struct Row {
        DesktopSession session;
        PortalState portal;
        std::vector<const char*> parts; // all in the text; none: no text
        bool button;
        bool tray = true; // the desktop shows our tray icon
    };
    const Row rows[] = {
        // X11: the program has it all.
        {session(false, true, "GNOME"), P::Unavailable, {}, false},
        // Wayland with Xwayland: placement works; F2 only needs saying
        // once the portal cannot give it.
        {session(true, true, "GNOME"), P::Asking, {}, false},
        {session(true, true, "GNOME"), P::Bound, {}, false},
        {session(true, true, "ubuntu:GNOME"), P::Unavailable, {"F2", "系统快捷键"}, true},
        {session(true, true, "KDE"), P::Unavailable, {"F2", "系统设置 → 快捷键", "liaison --toggle"}, false},
        {session(true, true, "sway"), P::Unavailable, {"F2", "liaison --toggle", "README"}, false},
        // Wayland alone: placement and on-top are the desktop's, always said.
        {session(true, false, "GNOME"), P::Asking, {"位置", "置顶", "F2"}, false},
        {session(true, false, "KDE"), P::Bound, {"位置", "置顶", "F2"}, false},
        {session(true, false, "GNOME"), P::Unavailable, {"位置", "置顶", "系统快捷键"}, true},
        {session(true, false, "sway"), P::Unavailable, {"位置", "置顶", "liaison --toggle"}, false},
        // KDE binds F2 on the operator's click, which opens its settings.
        {session(true, true, "KDE"), P::AwaitingClick, {"F2", "点击", "系统设置 → 快捷键"}, true},
        {session(true, false, "KDE"), P::AwaitingClick, {"位置", "置顶", "点击", "系统设置 → 快捷键"}, true},
        // No tray either: another way back is named, once F2 is not bound.
        {session(true, true, "KDE"), P::Unavailable, {"liaison --toggle", "托盘", "liaison --show"}, false, false},
        {session(true, true, "KDE"), P::Bound, {}, false, false},
        {session(false, true, ""), P::Unavailable, {}, false, false},
    };
    for (const Row& row : rows) {
        const DesktopNotice notice = desktopNoticeFor(row.session, row.portal, row.tray);
        const std::string where
            = row.session.desktop + (row.session.x11Display ? " +X " : " ") + std::to_string(int(row.portal));
        EXPECT_EQ(notice.text.empty(), row.parts.empty()) << where;
        for (const char* part : row.parts)
            EXPECT_NE(notice.text.find(part), std::string::npos) << where << ": " << part;
        EXPECT_EQ(notice.offerButton, row.button) << where;
    }
}

TEST(ToggleCommandTest, ASystemShortcutRunsThePathAsOneWord)
{
    // GNOME splits the command as a shell does: what a shell makes of it
    // must be the path and --toggle.
    const QString paths[] = {
        QStringLiteral("/usr/lib/liaison/liaison"),
        QStringLiteral("/home/op/my apps/liaison"),
        QStringLiteral("/home/op/it's \"here\" $HOME \\/中文/liaison"),
    };
    for (const QString& path : paths) {
        const QString command = toggleCommandFor(path);
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("printf '%s\\n' ") + command});
        ASSERT_TRUE(shell.waitForFinished(5000));
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), path + QStringLiteral("\n--toggle\n"))
            << command.toStdString();
    }
    EXPECT_EQ(toggleCommandFor(QStringLiteral("/usr/lib/liaison/liaison")),
        QStringLiteral("/usr/lib/liaison/liaison --toggle"));
}

TEST(GVariantTextTest, ReadsStringsAndListsAsGsettingsPrintsThem)
{
    struct Row {
        const char* text;
        std::optional<std::vector<std::string>> list;
    };
    using L = std::vector<std::string>;
    const Row rows[] = {
        {"@as []\n", L{}},
        {"[]", L{}},
        {"['/a/custom0/', '/a/custom1/']\n", L{"/a/custom0/", "/a/custom1/"}},
        {R"(["it's", 'a\\b', '\u4e2d\U0001F600'])", L{"it's", "a\\b", "中😀"}},
        {"['unterminated]", std::nullopt},
        {"['a' 'b']", std::nullopt},
        {"['a'] trailing", std::nullopt},
        {"'not a list'", std::nullopt},
        {"['\\u12']", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseGVariantStringList(row.text), row.list) << row.text;

    EXPECT_EQ(parseGVariantString("'/usr/bin/liaison --toggle'\n"), "/usr/bin/liaison --toggle");
    EXPECT_EQ(parseGVariantString(R"("sh -c 'echo \"hi\"'")"), R"(sh -c 'echo "hi"')");
    EXPECT_EQ(parseGVariantString("'a' 'b'"), std::nullopt);
    // What we write, we read back.
    for (const char* value : {"", "it's", "a\\b", "'\\'", "中文 x"})
        EXPECT_EQ(parseGVariantString(gvariantString(value)), value) << value;
}

// A bus is used only where one is announced; anything else would make
// libdbus start one that outlives the program.
TEST(SessionBusTest, UsedOnlyWhereAnnounced)
{
    struct Row {
        std::map<std::string, std::string> environment;
        bool runtimeBusIsSocket;
        bool announced;
    };
    const Row rows[] = {
        {{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, false, true},
        {{{"XDG_RUNTIME_DIR", "/run/user/1000"}}, true, true},
        {{{"XDG_RUNTIME_DIR", "/run/user/1000"}}, false, false},
        {{{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", ""}}, true, false},
        {{}, true, false},
    };
    for (const Row& row : rows) {
        std::string asked;
        const bool announced = sessionBusAnnounced(
            [&](const char* name) {
                const auto found = row.environment.find(name);
                return found == row.environment.end() ? nullptr : found->second.c_str();
            },
            [&](const std::string& path) {
                asked = path;
                return row.runtimeBusIsSocket;
            });
        EXPECT_EQ(announced, row.announced) << row.environment.size() << " " << asked;
        if (row.environment.count("XDG_RUNTIME_DIR") && !row.environment.at("XDG_RUNTIME_DIR").empty()
            && !row.environment.count("DBUS_SESSION_BUS_ADDRESS"))
            EXPECT_EQ(asked, row.environment.at("XDG_RUNTIME_DIR") + "/bus");
    }
}

} // namespace
