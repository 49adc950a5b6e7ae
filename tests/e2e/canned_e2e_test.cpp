// Canned replies on the real program against the local relay simulator:
// "/th" and Enter put the reply coded "thanks" in the input line, Enter
// sends its approved English, and no engine is asked for the reply. Esc
// with the list open closes the list, not the program.

#include "relay_sim.h"
#include "support/desktop_driver.h"
#include "support/temp_program_dir.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace liaison::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kChinese = "非常感谢您的耐心等待";
const std::string kEnglish = "Thank you for your patience.";

// The program, killed if a test ends before it does.
class Spawned {
public:
    explicit Spawned(const fs::path& executable)
    {
        const std::string path = executable.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~Spawned()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int pid() const { return m_pid; }
    std::optional<int> waitForExit(std::chrono::milliseconds limit)
    {
        int status = 0;
        if (!waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit))
            return std::nullopt;
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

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

TEST(CannedEndToEndTest, SlashCodeEnterThenEnterSendsTheApprovedEnglish)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display; tools/test.sh runs this on Xvfb";
    relaysim::RelaySimulator simulator;
    ASSERT_TRUE(simulator.start(0));
    TempProgramDir dir;
    copyProgram(LIAISON_EXECUTABLE, dir.path());
    TempProgramDir::writeNative(dir.file("endpoints.ini"),
        "profile_base_url=" + simulator.baseUrl()
            + "user/\ntranslation_host=127.0.0.1:" + std::to_string(simulator.port()) + "\n");
    // Send the translation, for the account "e2e".
    TempProgramDir::writeNative(
        dir.file("setting.ini"), utf8ToGbk(":::翻译---->>假\r\n:::翻译2---->>真\r\n:::账号---->>e2e\r\n").bytes());
    TempProgramDir::writeNative(
        dir.file("常用语.txt"), "# 常用语\nthanks\t" + kChinese + "\t" + kEnglish + "\nship\t今天发货\n");

    Spawned program(fs::path(dir.path()) / fs::path(LIAISON_EXECUTABLE).filename());
    ASSERT_GT(program.pid(), 0);
    std::vector<WindowGeometry> windows;
    ASSERT_TRUE(waitFor([&] { return !(windows = visibleWindows(program.pid())).empty(); }, 20s));
    const WindowGeometry& window = windows.front();
    std::this_thread::sleep_for(1s);

    // 检测与绑定 on the account page, then the chat page's tab, then the
    // input line at (3, 519) in the tab control at (13, 44).
    ASSERT_TRUE(clickAt(window.x + 13 + 328 + 53, window.y + 44 + 36 + 20));
    ASSERT_TRUE(waitFor([&] { return targetsWith(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    ASSERT_TRUE(clickAt(window.x + 13 + 40, window.y + 44 + 10));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(clickAt(window.x + 13 + 3 + 400, window.y + 44 + 519 + 13));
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
    EXPECT_FALSE(program.waitForExit(1500ms)) << "Esc on the list closed the program";
    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program.waitForExit(15s);
    ASSERT_TRUE(exitCode);
    EXPECT_EQ(*exitCode, 0);
}

} // namespace
} // namespace liaison::test
