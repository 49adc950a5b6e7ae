#pragma once
// The real executable in a fresh program directory of its own, beside an
// in-process relay simulator that also stands in for the profile server
// and the translation service. Tests drive the window with xdotool and
// judge by what reaches the simulator and the disk, and by /proc.

#include "relay_sim.h"
#include "support/desktop_driver.h"
#include "support/temp_program_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace liaison::test {

using namespace std::chrono_literals;

// A simulator fault in one line.
relaysim::Fault fault(relaysim::FaultKind kind, int status = 500, std::size_t megabytes = 1, std::string body = {});

// The running executable. Killed (SIGKILL) if still running at the end.
class LiaisonProcess {
public:
    struct Options {
        // RLIMIT_FSIZE in bytes, 0 for none. SIGXFSZ is ignored in the child,
        // so an oversized write fails as on a full disk instead of killing.
        unsigned long fileSizeLimit = 0;
    };
    LiaisonProcess(const std::string& executable, Options options);
    ~LiaisonProcess();
    LiaisonProcess(const LiaisonProcess&) = delete;
    LiaisonProcess& operator=(const LiaisonProcess&) = delete;

    int pid() const { return m_pid; }
    bool running();
    void signal(int number);
    // The exit code (128 + signal for a signal), or nothing when it still
    // runs after the wait.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

private:
    int m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
};

// One figure of /proc/<pid>/status ("VmRSS", "VmHWM" in kB, "Threads");
// -1 when unreadable.
long procStatus(int pid, const std::string& field);
// Open file descriptors of the process; -1 when unreadable.
int openFdCount(int pid);

std::string gbk(const std::string& utf8);
// Every byte as %XX, the way the program puts text into a query.
std::string percentEncoded(const std::string& bytes);
// The target of a request to translate `utf8` from English.
std::string translationFromEnglish(const std::string& utf8);

class StressProgram {
public:
    static constexpr const char* kAccount = "stress";

    enum class SendMode { Original, Translation };

    StressProgram();
    ~StressProgram();

    relaysim::RelaySimulator& sim() { return m_sim; }
    TempProgramDir& dir() { return m_dir; }
    std::string file(const std::string& relative) const { return m_dir.file(relative); }
    std::string relayPath(const std::string& page) const { return std::string("/relay/") + kAccount + "/" + page; }

    // "setting.ini" naming the account and the send mode (GBK, CR LF).
    void writeSettings(SendMode mode);
    // Today's log before the start, as the program will load it (UTF-8 in,
    // GBK on disk).
    void writeTodayLog(const std::string& utf8Text);
    std::string readTodayLog() const; // raw GBK bytes, empty when missing

    // Starts the program and waits for its window.
    ::testing::AssertionResult launch(LiaisonProcess::Options options = {});
    LiaisonProcess& process() { return *m_process; }
    // The main window's X id, once launched.
    long windowId() const { return m_windowId; }
    // Clicks the lookup button and waits for the first poll.
    ::testing::AssertionResult lookUpAndWaitForFirstPoll();

    // Requests whose raw target starts with `start`.
    std::vector<relaysim::RecordedRequest> requestsTo(const std::string& start) const;
    std::size_t countOf(const std::string& start) const { return requestsTo(start).size(); }
    // Every request so far, one a line with its arrival time, for failures.
    std::string requestLog() const;
    // Waits until a poll that started after this call has ended: a fetch
    // of "api2.asp" followed by the next poll's "api.asp".
    bool waitForFreshPoll(std::chrono::milliseconds limit);

    // Puts the keyboard focus in the input box. Once is enough: a second
    // click soon after the first would select the text typed in between.
    bool clickInput();
    // Types into the input box and returns once the program has handled
    // every key (the box's whole text, `wholeText` when the box already
    // held some, was sent for translation). Gives the window the focus
    // first if it lacks it.
    bool typeIntoInput(const std::string& ascii, const std::string& wholeText = {});
    bool pressEnterInInput();
    bool pressEscape();
    bool windowVisible() const;
    // Visible top-level windows of the process (a message box would add one).
    int visibleWindowCount() const;

private:
    bool moveToInput();

    relaysim::RelaySimulator m_sim;
    TempProgramDir m_dir;
    std::string m_executable;
    std::unique_ptr<LiaisonProcess> m_process;
    long m_windowX = 0;
    long m_windowY = 0;
    long m_windowId = 0;
};

} // namespace liaison::test
