// The whole road on the real program: an account looked up with the lookup
// button, a customer message polled into the chat log, a reply sent with
// Enter, and the day's log on disk after Esc.

#include "relay_sim.h"
#include "support/desktop_driver.h"
#include "support/temp_program_dir.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace liaison::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RunningProgram {
public:
    explicit RunningProgram(const fs::path& executable)
    {
        const std::string path = executable.string();
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~RunningProgram()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int pid() const { return m_pid; }
    // The exit status, or nothing when it is still running after the wait.
    std::optional<int> waitForExit(std::chrono::milliseconds limit)
    {
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit);
        if (!ended)
            return std::nullopt;
        m_exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

std::vector<relaysim::RecordedRequest> requestsTo(const relaysim::RelaySimulator& simulator, const std::string& start)
{
    std::vector<relaysim::RecordedRequest> found;
    for (const auto& request : simulator.requests())
        if (request.target.rfind(start, 0) == 0)
            found.push_back(request);
    return found;
}

TEST(EndToEndTest, LookupPollReplyAndTheDaysLogOnDisk)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display; tools/test.sh runs this on Xvfb";

    relaysim::RelaySimulator simulator;
    ASSERT_TRUE(simulator.start(0));
    const std::string base = simulator.baseUrl();

    TempProgramDir dir;
    copyProgram(LIAISON_EXECUTABLE, dir.path());
    TempProgramDir::writeNative(dir.file("endpoints.ini"),
        "profile_base_url=" + base
            + "user/\n"
              "translation_host=127.0.0.1:"
            + std::to_string(simulator.port())
            + "\n"
              "maker_page_url="
            + base + "about\n");
    // Send the typed text, and look up the account "e2e".
    TempProgramDir::writeNative(
        dir.file("setting.ini"), utf8ToGbk(":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>e2e\r\n").bytes());

    RunningProgram program(fs::path(dir.path()) / fs::path(LIAISON_EXECUTABLE).filename());
    ASSERT_GT(program.pid(), 0);
    std::vector<WindowGeometry> windows;
    ASSERT_TRUE(waitFor([&] { return !(windows = visibleWindows(program.pid())).empty(); }, 20s))
        << "the window did not appear";
    const WindowGeometry* window = &windows.front();

    // Nothing is polled before a lookup.
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(requestsTo(simulator, "/relay/").empty());

    // The account page is in front at start: the lookup button sits at
    // (328, 36) 107 x 40 in the tab control, which is at (13, 44).
    ASSERT_TRUE(clickAt(window->x + 13 + 328 + 53, window->y + 44 + 36 + 20));
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/user/e2e.txt").size() == 2; }, 10s));
    const long long lookedUp = requestsTo(simulator, "/user/e2e.txt").back().ms;
    simulator.customerSays("e2e", "Hello");

    // The first poll comes about six seconds after the lookup; the new
    // customer message is put in the pane, whose translation is requested.
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, "/relay/e2e/api.asp").empty(); }, 15s));
    const long long firstPoll = requestsTo(simulator, "/relay/e2e/api.asp").front().ms;
    EXPECT_GT(firstPoll - lookedUp, 4500);
    EXPECT_LT(firstPoll - lookedUp, 9000);
    const std::string translateHello = "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=%48%65%6C%6C%6F";
    EXPECT_TRUE(waitFor([&] { return !requestsTo(simulator, translateHello).empty(); }, 10s))
        << "the customer message was not translated";

    // A reply typed in the input box (chat page, (3, 519) 808 x 26) and
    // sent with Enter. Keys go to whichever window has the focus when the
    // server sees them, and the program takes the click only when its UI
    // thread is free (it may still be restoring the window after the
    // customer message): type once it has the focus, and press Enter once
    // the whole text reached the translator, i.e. every key was handled.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(clickAt(window->x + 13 + 3 + 400, window->y + 44 + 519 + 13));
    ASSERT_TRUE(waitFor([&] { return focusedWindow() == window->id; }, 10s)) << "the window did not take the focus";
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(typeText("ok thanks"));
    const std::string translateReply
        = "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q=%6F%6B%20%74%68%61%6E%6B%73";
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, translateReply).empty(); }, 15s))
        << "the typed reply did not reach the input box whole";
    ASSERT_TRUE(pressKey("Return"));
    ASSERT_TRUE(waitFor([&] { return !requestsTo(simulator, "/relay/e2e/send.asp").empty(); }, 10s));
    EXPECT_EQ(requestsTo(simulator, "/relay/e2e/send.asp").front().target,
        "/relay/e2e/send.asp?id=admin&key=%6F%6B%20%74%68%61%6E%6B%73");
    EXPECT_EQ(simulator.answer("e2e", "api.asp"), "[tobrin]ok thanks");

    // Let one more poll bring the reply into the log, then close with Esc.
    const std::size_t pollsSoFar = requestsTo(simulator, "/relay/e2e/api2.asp").size();
    ASSERT_TRUE(waitFor([&] { return requestsTo(simulator, "/relay/e2e/api2.asp").size() > pollsSoFar; }, 10s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(pressKey("Escape"));
    const auto exitCode = program.waitForExit(15s);
    ASSERT_TRUE(exitCode) << "the program did not end after Esc";
    EXPECT_EQ(*exitCode, 0);

    const std::string log = TempProgramDir::readNative(dir.file(todayLogName()));
    EXPECT_NE(log.find(utf8ToGbk("客： ").bytes()), std::string::npos) << log;
    EXPECT_NE(log.find("\r\nHello\r\n\r\n"), std::string::npos);
    EXPECT_NE(log.find(utf8ToGbk("我： ").bytes()), std::string::npos);
    EXPECT_NE(log.find("\r\nok thanks\r\n\r\n"), std::string::npos);
}

} // namespace
} // namespace liaison::test
