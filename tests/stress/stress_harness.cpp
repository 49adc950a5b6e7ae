/*
 * Starts the program under test as a forked child in a fresh copy of its directory, next to the
 * relay simulator, and drives it through the desktop helpers. StressProgram owns the simulator,
 * the directory and the LiaisonProcess. The constructor writes the endpoints and settings files,
 * launch() forks the program and waits for its main window, and later calls click, type and press
 * keys at spots worked out from that window's origin and the layout table. Checks match the start
 * of the targets the simulator recorded. LiaisonProcess reaps its child once through waitpid and
 * keeps the status, and running(), waitForExit() and the destructor all share that one reap.
 */
#include "stress_harness.h"

#include "app/window/window_layout_table.h"
#include "text/codepage.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to execve, so the child runs with the test's whole environment, DISPLAY and anything set
// before main() included.
extern char** environ;

namespace liaison::test {

namespace fs = std::filesystem;

namespace {

// Where to click: the middle of a control, in window coordinates, from the
// window's own table.
constexpr layout::Place kLookup = layout::placeInWindow("lookupButton");
constexpr layout::Place kInput = layout::placeInWindow("inputBox");
constexpr layout::Place kChatLog = layout::placeInWindow("chatLogBox");
// placeInWindow gives width 0 for a name the table lacks, as clickMiddleOf also relies on, so a
// misspelt control name fails the build here instead of sending clicks to a wrong spot.
static_assert(kLookup.width > 0 && kInput.width > 0 && kChatLog.width > 0);
constexpr int middleX(layout::Place p)
{
    // Integer halving: a control at x 10 that is 81 wide gives 10 + 40 = 50.
    return p.x + p.width / 2;
}
constexpr int middleY(layout::Place p)
{
    return p.y + p.height / 2;
}

} // namespace

relaysim::Fault fault(relaysim::FaultKind kind, int status, std::size_t megabytes, std::string body)
{
    relaysim::Fault f;
    f.kind = kind;
    f.status = status;
    f.megabytes = megabytes;
    f.body = std::move(body);
    return f;
}

// ---- LiaisonProcess ---------------------------------------------------------

LiaisonProcess::LiaisonProcess(const std::string& executable, Options options)
{
    // execve wants writable, NUL-terminated argument strings; the copy is made before fork so the
    // child allocates nothing.
    std::vector<char> path(executable.begin(), executable.end());
    path.push_back('\0');
    char* argv[] = {path.data(), nullptr};
    // Only async-signal-safe calls between fork and exec: the test process
    // has threads (the simulator's).
    const pid_t pid = fork();
    // Only the child sees 0.
    if (pid == 0) {
        if (options.fileSizeLimit > 0) {
            struct rlimit limit {};
            // Soft and hard limit alike, so the program cannot raise it again.
            limit.rlim_cur = limit.rlim_max = options.fileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            // An ignored signal stays ignored across exec.
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(SIGXFSZ, &ignore, nullptr);
        }
        execve(argv[0], argv, environ);
        // Reached only when execve failed; waitForExit then reports 127.
        _exit(127);
    }
    // Parent side: -1 when fork failed, which launch() treats as a failed start and the other
    // members treat as no process.
    m_pid = pid;
}

LiaisonProcess::~LiaisonProcess()
{
    // A reaped child is not signalled, since its pid may belong to another process by now;
    // otherwise it is killed and waited for so no zombie is left.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool LiaisonProcess::running()
{
    // A zero-limit wait still checks once, so this call reaps an exited child as a side effect and
    // later calls return its stored status.
    return !m_reaped && !waitForExit(0ms);
}

void LiaisonProcess::signal(int number)
{
    if (m_pid > 0 && !m_reaped)
        ::kill(m_pid, number);
}

std::optional<int> LiaisonProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (m_pid <= 0)
        return std::nullopt;
    // waitFor polls WNOHANG every 50 ms; once the child is reaped, m_status is kept and waitpid is
    // not called again.
    if (!m_reaped && !waitFor([&] { return waitpid(m_pid, &m_status, WNOHANG) == m_pid; }, limit))
        return std::nullopt;
    m_reaped = true;
    // A normal exit gives its code; a signal gives 128 plus its number, so SIGKILL (9) reads as
    // 137.
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
}

long procStatus(int pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        // A prefix test, where the colon keeps "Vm" from matching "VmRSS"; atol then skips the
        // blanks and stops at the unit, so "VmRSS:   1234 kB" gives 1234.
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    }
    // -1 when the file cannot be opened or has no such field.
    return -1;
}

int openFdCount(int pid)
{
    std::error_code error;
    int count = 0;
    // The error_code overloads keep a process that vanished from throwing; any error, on opening
    // or partway through, makes the result -1.
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? -1 : count;
}

std::string gbk(const std::string& utf8)
{
    return utf8ToGbk(utf8).bytes();
}

std::string percentEncoded(const std::string& bytes)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += '%';
        // High nibble then low, in uppercase, for every byte letters included: "ok" becomes
        // %6F%6B.
        out += hex[c >> 4];
        out += hex[c & 0x0F];
    }
    return out;
}

std::string translationFromEnglish(const std::string& utf8)
{
    // Source English, target zh-CN; typeIntoInput builds the other direction itself.
    return "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=" + percentEncoded(utf8);
}

// ---- StressProgram ----------------------------------------------------------

StressProgram::StressProgram()
{
    // Recorded as a non-fatal failure; construction goes on and the test then fails at its later
    // waits.
    if (!m_sim.start(0))
        ADD_FAILURE() << "the simulator cannot listen";
    // copyProgram leaves out the build's endpoints.ini and setting.ini, so the two files written
    // next are the copy's only ones.
    copyProgram(LIAISON_EXECUTABLE, m_dir.path(), LIAISON_ASSETS_DIR);
    m_executable = (fs::path(m_dir.path()) / fs::path(LIAISON_EXECUTABLE).filename()).string();
    TempProgramDir::writeNative(m_dir.file("endpoints.ini"), m_sim.endpointsIni());
    writeSettings(SendMode::Original);
}

StressProgram::~StressProgram()
{
    // The program is killed and reaped before the simulator stops, so it never runs against a
    // stopped simulator.
    m_process.reset();
    m_sim.stop();
}

void StressProgram::writeSettings(SendMode mode)
{
    // The two flags are always opposite: Original sets the first true and the second false,
    // Translation the reverse.
    const bool original = mode == SendMode::Original;
    // Lines end in CR LF, and the whole text is turned into GBK before writing.
    TempProgramDir::writeNative(m_dir.file("setting.ini"),
        gbk(std::string(":::翻译---->>") + (original ? "真" : "假") + "\r\n:::翻译2---->>" + (original ? "假" : "真")
            + "\r\n:::账号---->>" + kAccount + "\r\n"));
}

void StressProgram::writeTodayLog(const std::string& utf8Text)
{
    // The log lives in a subdirectory (see todayLogName), which is made first.
    fs::create_directories(m_dir.file("聊天记录"));
    TempProgramDir::writeNative(m_dir.file(todayLogName()), gbk(utf8Text));
}

std::string StressProgram::readTodayLog() const
{
    return TempProgramDir::readNative(m_dir.file(todayLogName()));
}

::testing::AssertionResult StressProgram::launch(LiaisonProcess::Options options)
{
    if (!std::getenv("DISPLAY"))
        return ::testing::AssertionFailure() << "no DISPLAY";
    std::vector<WindowGeometry> windows;
    // An X server that resets when its last client leaves refuses
    // connections for a moment; a start that met it is tried again.
    for (int attempt = 0; attempt < 3 && windows.empty(); ++attempt) {
        // Replacing the pointer destroys the previous attempt's process, which has exited and been
        // reaped by now, so it is not signalled.
        m_process = std::make_unique<LiaisonProcess>(m_executable, options);
        if (m_process->pid() <= 0)
            return ::testing::AssertionFailure() << "cannot start " << m_executable;
        // Stops early when the program exits, so a start that died does not use up the full 20 s.
        waitFor([&] { return !(windows = visibleWindows(m_process->pid())).empty() || !m_process->running(); }, 20s);
        // A program that runs without a window is not retried.
        if (windows.empty() && m_process->running())
            return ::testing::AssertionFailure() << "the window did not appear";
        if (windows.empty())
            std::this_thread::sleep_for(500ms);
    }
    if (windows.empty())
        return ::testing::AssertionFailure() << "the program ended at start, three times";
    // visibleWindows sorts the largest first, so front() is taken as the main window.
    m_windowId = windows.front().id;
    m_windowX = windows.front().x;
    m_windowY = windows.front().y;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StressProgram::lookUpAndWaitForFirstPoll()
{
    // With kAccount "stress" this is "/user/stress.txt".
    const std::string profile = std::string("/user/") + kAccount + ".txt";
    // A window that has only just appeared may not take the first click
    // yet (slower under the sanitizers); a lookup is asked for again only
    // while none has reached the profile server.
    for (int attempt = 0; attempt < 3 && countOf(profile) == 0; ++attempt) {
        if (!clickAt(m_windowX + middleX(kLookup), m_windowY + middleY(kLookup)))
            return ::testing::AssertionFailure() << "xdotool failed";
        waitFor([&] { return countOf(profile) > 0; }, 4s);
    }
    if (countOf(profile) == 0)
        return ::testing::AssertionFailure() << "the profile was not fetched";
    // The first poll is known by its "api2.asp" fetch.
    if (!waitFor([&] { return countOf(relayPath("api2.asp")) > 0; }, 15s))
        return ::testing::AssertionFailure() << "no poll came after the lookup";
    return ::testing::AssertionSuccess();
}

std::vector<relaysim::RecordedRequest> StressProgram::requestsTo(const std::string& start) const
{
    std::vector<relaysim::RecordedRequest> found;
    // A prefix match on the raw target, query included; ".../api.asp" does not match
    // ".../api2.asp".
    for (const auto& request : m_sim.requests())
        if (request.target.rfind(start, 0) == 0)
            found.push_back(request);
    return found;
}

std::string StressProgram::requestLog() const
{
    std::string lines;
    // Arrival times in ms as the simulator recorded them.
    for (const auto& request : m_sim.requests())
        lines += std::to_string(request.ms) + " ms " + request.target + "\n";
    return lines;
}

bool StressProgram::waitForFreshPoll(std::chrono::milliseconds limit)
{
    // Polls never overlap: the second "api.asp" from now starts only after
    // the first one's poll has ended.
    const std::size_t before = countOf(relayPath("api.asp"));
    // Example: with 3 polls counted now, it waits for the fifth.
    return waitFor([&] { return countOf(relayPath("api.asp")) >= before + 2; }, limit);
}

bool StressProgram::clickInput()
{
    return clickAt(m_windowX + middleX(kInput), m_windowY + middleY(kInput));
}

bool StressProgram::moveToInput()
{
    return moveTo(m_windowX + middleX(kInput), m_windowY + middleY(kInput));
}

bool StressProgram::typeIntoInput(const std::string& ascii, const std::string& wholeText)
{
    // Keys go to the window that has the focus when the server sees them;
    // with the program busy (a customer message being restored) that may
    // not be ours yet. Give it the focus first.
    const auto focused = [this] { return focusedWindow() == m_windowId; };
    // Clicks only when the focus is missing, since an extra click could select text already typed
    // (see clickInput).
    if (!focused() && !(clickInput() && waitFor(focused, std::chrono::seconds(10))))
        return false;
    if (!(moveToInput() && typeText(ascii)))
        return false;
    // Every key is handled once the box's whole text was sent for
    // translation (the request is recorded whatever the translator does).
    const std::string request = "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q="
        + percentEncoded(wholeText.empty() ? ascii : wholeText);
    // Example: typing "ok" into an empty box waits for a target ending in q=%6F%6B.
    return waitFor([&] { return countOf(request) > 0; }, std::chrono::seconds(20));
}

bool StressProgram::pressEnterInInput()
{
    return moveToInput() && pressKey("Return");
}

bool StressProgram::pressEscape()
{
    // The pointer rests over the chat log, not the input, when Escape is pressed.
    return moveTo(m_windowX + middleX(kChatLog), m_windowY + middleY(kChatLog)) && pressKey("Escape");
}

bool StressProgram::windowVisible() const
{
    return visibleWindowCount() > 0;
}

int StressProgram::visibleWindowCount() const
{
    // 0 before launch(), when there is no process.
    return m_process ? static_cast<int>(visibleWindows(m_process->pid()).size()) : 0;
}

} // namespace liaison::test
