// Canned replies on the real program against the local relay simulator:
// "/th" and Enter put the reply coded "thanks" in the input line, Enter
// sends its approved English, and no engine is asked for the reply. Esc
// with the list open closes the list, not the program.

#include "app/window/window_layout_table.h"
#include "e2e_fixture.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace liaison::test {
namespace {

constexpr layout::Place kTabs = layout::placeInWindow("tabs");

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kChinese = "非常感谢您的耐心等待";
const std::string kEnglish = "Thank you for your patience.";

std::vector<std::string> targetsWith(const relaysim::RelaySimulator& simulator, const std::string& part)
{
    std::vector<std::string> found;
    for (const auto& request : simulator.requests())
        if (request.target.find(part) != std::string::npos)
            found.push_back(request.target);
    return found;
}

std::string encoded(const std::string& utf8)
{
    return percentEncode(utf8ToGbk(utf8)).bytes();
}

using CannedEndToEndTest = EndToEndTest;

TEST_F(CannedEndToEndTest, SlashCodeEnterThenEnterSendsTheApprovedEnglish)
{
    // Send the translation, for the account "e2e".
    rememberAccount(true);
    TempProgramDir::writeNative(
        dir.file("常用语.txt"), "# 常用语\nthanks\t" + kChinese + "\t" + kEnglish + "\nship\t今天发货\n");

    ASSERT_TRUE(launch()) << "the window did not appear";
    std::this_thread::sleep_for(1s);

    // 检测与绑定 on the account page, then the chat page's tab (at (40, 10)
    // in the tab control), then the input line.
    ASSERT_TRUE(clickMiddleOf(window, "lookupButton"));
    ASSERT_TRUE(waitFor([&] { return targetsWith(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    ASSERT_TRUE(clickAt(window.x + kTabs.x + 40, window.y + kTabs.y + 10));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(clickMiddleOf(window, "inputBox"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s));
    std::this_thread::sleep_for(300ms);

    ASSERT_TRUE(typeText("/th"));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Return")); // takes the first of the list: "thanks"
    // The English shows at once, so the back-translation of the approved
    // English is asked for as usual.
    ASSERT_TRUE(
        waitFor([&] { return !targetsWith(simulator, "sl=en&tl=zh-CN&dt=t&q=" + encoded(kEnglish)).empty(); }, 10s))
        << "the reply's English was not in the English pane";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !targetsWith(simulator, "/relay/e2e/send.asp").empty(); }, 10s));
    EXPECT_EQ(
        targetsWith(simulator, "/relay/e2e/send.asp").front(), "/relay/e2e/send.asp?id=admin&key=" + encoded(kEnglish));
    EXPECT_EQ(simulator.answer("e2e", "api.asp"), "[tobrin]" + kEnglish);
    EXPECT_TRUE(targetsWith(simulator, "q=" + encoded(kChinese)).empty()) << "an engine was asked for the reply";

    // Esc closes an open list and leaves the program running; a second Esc
    // closes the program as before.
    ASSERT_TRUE(typeText("/sh"));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_FALSE(program->waitForExit(1500ms)) << "Esc on the list closed the program";
    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program->waitForExit(15s);
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);
}

// A Chinese input method for the program: fcitx5 with pinyin on a private
// session bus, its settings in a folder of the test's own. Gone, with the
// bus, when the test ends.
class PinyinInputMethod {
public:
    explicit PinyinInputMethod(const fs::path& folder)
    {
        fs::create_directories(folder / "fcitx5");
        TempProgramDir::writeNative((folder / "fcitx5" / "profile").string(),
            "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
            "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
            "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
            "[GroupOrder]\n0=Default\n");
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        const std::string bus = commandOutput("dbus-launch --sh-syntax");
        const std::string address = valueOf(bus, "DBUS_SESSION_BUS_ADDRESS='", "'");
        m_busPid = std::atoi(valueOf(bus, "DBUS_SESSION_BUS_PID=", ";").c_str());
        if (address.empty() || m_busPid <= 0)
            return;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        setenv("QT_IM_MODULE", "fcitx", 1);
        setenv("XMODIFIERS", "@im=fcitx", 1);
        // In the foreground, so its own process id is the one to end.
        m_daemon = std::make_unique<SpawnedProgram>(std::vector<std::string>{
            "/bin/sh", "-c", "exec fcitx5 --disable=wayland,kimpanel,notificationitem >/dev/null 2>&1"});
        m_running = m_daemon->pid() > 0 && waitFor([] { return runCommand("fcitx5-remote >/dev/null 2>&1"); }, 10s);
    }
    ~PinyinInputMethod()
    {
        m_daemon.reset();
        if (m_busPid > 0)
            kill(m_busPid, SIGTERM);
        for (const char* name : {"QT_IM_MODULE", "XMODIFIERS", "DBUS_SESSION_BUS_ADDRESS", "XDG_CONFIG_HOME"})
            unsetenv(name);
    }
    bool running() const { return m_running; }
    // Pinyin on for the focused input line.
    bool switchOn() const
    {
        return runCommand("fcitx5-remote -o")
            && waitFor([] { return commandOutput("fcitx5-remote").rfind('2', 0) == 0; }, 5s);
    }

private:
    static std::string valueOf(const std::string& text, const std::string& start, const std::string& end)
    {
        const std::size_t from = text.find(start);
        if (from == std::string::npos)
            return {};
        const std::size_t at = from + start.size();
        return text.substr(at, text.find(end, at) - at);
    }

    std::unique_ptr<SpawnedProgram> m_daemon;
    int m_busPid = -1;
    bool m_running = false;
};

// With pinyin on: "/" then "xiexie" committed as 谢谢 filters the list by
// the committed text, and "\" (typed as "、" in Chinese punctuation mode)
// opens it too.
TEST_F(CannedEndToEndTest, PinyinCommittedTextFiltersAndTheEnumerationCommaOpens)
{
    if (!runCommand("command -v fcitx5 >/dev/null && command -v fcitx5-remote >/dev/null"))
        GTEST_SKIP() << "fcitx5 is not installed";
    rememberAccount(true);
    // The first reply matches neither text: Enter on an unfiltered list
    // would send it.
    TempProgramDir::writeNative(dir.file("常用语.txt"),
        "first\t您好\tHello.\nthanks\t" + kChinese + "\t" + kEnglish
            + "\nth2\t谢谢\tThanks!\nship\t今天发货\tIt ships today.\n");

    PinyinInputMethod pinyin(fs::path(dir.path()) / "im-config");
    ASSERT_TRUE(pinyin.running()) << "fcitx5 did not start";
    ASSERT_TRUE(launch()) << "the window did not appear";
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(clickMiddleOf(window, "lookupButton"));
    ASSERT_TRUE(waitFor([&] { return targetsWith(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    ASSERT_TRUE(clickAt(window.x + kTabs.x + 40, window.y + kTabs.y + 10));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(clickMiddleOf(window, "inputBox"));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window.id; }, 10s));
    ASSERT_TRUE(pinyin.switchOn());

    const struct {
        const char* keys; // the pinyin is committed with the space bar
        std::string sent; // the approved English of the one reply listed
    } cases[] = {{"/xiexie", "Thanks!"}, {"\\fahuo", "It ships today."}};
    for (const auto& c : cases) {
        ASSERT_TRUE(typeText(c.keys));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(pressKey("space"));
        std::this_thread::sleep_for(700ms);
        ASSERT_TRUE(pressKey("Return")); // inserts
        ASSERT_TRUE(waitFor([&] { return !targetsWith(simulator, "q=" + encoded(c.sent)).empty(); }, 10s))
            << c.keys << ": the reply's English did not come";
        ASSERT_TRUE(pressKey("Return")); // sends
        ASSERT_TRUE(waitFor(
            [&] { return !targetsWith(simulator, "/relay/e2e/send.asp?id=admin&key=" + encoded(c.sent)).empty(); },
            10s))
            << c.keys;
    }
    EXPECT_EQ(targetsWith(simulator, "/relay/e2e/send.asp").size(), 2u);
}

} // namespace
} // namespace liaison::test
