// One copy per data folder, on the real executable: each copy runs in a
// folder of its own (the program's folder is its working folder) with a
// private runtime folder for the sockets, and is judged by its exit status,
// what it says, its window and what it leaves on disk.

#include "app/platform/copy_lock.h"
#include "app/startup/single_copy.h"
#include "support/desktop_driver.h"
#include "support/temp_program_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace liaison::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every file under a folder with its size: what a run wrote, or did not.
std::map<std::string, std::uintmax_t> filesUnder(const fs::path& folder)
{
    std::map<std::string, std::uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string()] = entry.is_regular_file() ? entry.file_size() : 0;
    return files;
}

// One run of the executable with its output in files; killed at the end.
class CopyRun {
public:
    CopyRun(const fs::path& executable, const std::vector<std::string>& options,
        const std::map<std::string, std::string>& env, const fs::path& outputs)
        : m_out(outputs.string() + ".out")
        , m_err(outputs.string() + ".err")
    {
        std::vector<std::string> args{executable.string()};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.count(entry.substr(0, entry.find('='))))
                entries.push_back(entry);
        }
        for (const auto& [name, value] : env)
            entries.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Started from elsewhere: the program finds its folder by itself.
        posix_spawn_file_actions_addchdir_np(&actions, "/");
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CopyRun() { kill(SIGKILL); }

    int pid() const { return m_pid; }
    void kill(int signal)
    {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, signal);
            if (signal == SIGKILL)
                exitStatus(5s);
        }
    }
    // The exit status; nothing while it still runs after `limit`.
    std::optional<int> exitStatus(std::chrono::milliseconds limit)
    {
        if (!m_status && m_pid > 0) {
            int status = 0;
            if (waitFor([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limit))
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_status;
    }
    std::string out() const { return readAll(m_out); }
    std::string err() const { return readAll(m_err); }
    bool windowShown() const { return !visibleWindows(m_pid).empty(); }

private:
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

class SingleCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        char pattern[] = "/tmp/liaison-copies-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        runtime = root / "run";
        fs::create_directory(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directory(root / "tmp");
        env = {{"XDG_RUNTIME_DIR", runtime.string()}, {"TMPDIR", (root / "tmp").string()}};
    }
    void TearDown() override
    {
        runs.clear();
        if (!root.empty())
            fs::remove_all(root);
    }

    // A program folder of its own: the data folder of the copies run from it.
    fs::path programFolder(const std::string& name)
    {
        const fs::path folder = root / name;
        fs::create_directory(folder);
        copyProgram(LIAISON_EXECUTABLE, folder);
        return folder;
    }
    CopyRun& start(const fs::path& folder, const std::vector<std::string>& options = {})
    {
        const fs::path outputs = root / ("run" + std::to_string(runs.size()));
        runs.push_back(std::make_unique<CopyRun>(folder / "liaison", options, env, outputs));
        return *runs.back();
    }
    fs::path socketOf(const fs::path& folder, const fs::path& in)
    {
        return in / copyNameFor(fs::canonical(folder).string(), currentUserId());
    }
    // Started, listening and showing its window.
    static bool upAndShown(CopyRun& run, const fs::path& socket)
    {
        return waitFor([&] { return fs::is_socket(socket) && run.windowShown(); }, 20s);
    }

    fs::path root;
    fs::path runtime;
    std::map<std::string, std::string> env;
    std::vector<std::unique_ptr<CopyRun>> runs;
};

// Options that never start a window and never write into the data folder.
TEST_F(SingleCopyTest, OneShotOptions)
{
    struct Row {
        std::vector<std::string> options;
        int status;
        const char* stdoutHas;
        const char* stderrHas;
    };
    const Row rows[] = {
        {{"--bogus"}, 2, "", "Usage: liaison"}, {{"--show", "--hide"}, 2, "", "Usage: liaison"},
        {{"--help"}, 0, "--toggle", ""}, {{"--version"}, 0, "liaison 0.", ""},
        {{"--hide"}, 0, "", "nothing to hide"}, // none running
    };
    const fs::path folder = programFolder("one-shot");
    const auto before = filesUnder(folder);
    for (const Row& row : rows) {
        const std::string name = ::testing::PrintToString(row.options);
        CopyRun& run = start(folder, row.options);
        EXPECT_EQ(run.exitStatus(10s), row.status) << name;
        EXPECT_NE(run.out().find(row.stdoutHas), std::string::npos) << name << ": " << run.out();
        EXPECT_NE(run.err().find(row.stderrHas), std::string::npos) << name << ": " << run.err();
        EXPECT_EQ(filesUnder(folder), before) << name;
    }
    EXPECT_FALSE(fs::exists(socketOf(folder, runtime)));
}

TEST_F(SingleCopyTest, SecondStartsCommandsOtherFolderAndAKilledCopy)
{
    const fs::path a = programFolder("a");
    const fs::path b = programFolder("b");
    const fs::path socketA = socketOf(a, runtime);
    const fs::path socketB = socketOf(b, runtime);
    ASSERT_NE(socketA, socketB);

    CopyRun& first = start(a);
    ASSERT_TRUE(upAndShown(first, socketA)) << first.err();
    EXPECT_EQ(fs::status(socketA).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

    // A second plain start brings the first forward and leaves no trace.
    waitFor([] { return false; }, 500ms); // the first copy's start-up writes settle
    const auto before = filesUnder(a);
    CopyRun& second = start(a);
    EXPECT_EQ(second.exitStatus(5s), 0);
    EXPECT_NE(second.err().find("already running"), std::string::npos) << second.err();
    EXPECT_FALSE(second.windowShown());
    EXPECT_EQ(filesUnder(a), before);

    // Commands act on the running copy.
    CopyRun& hide = start(a, {"--hide"});
    EXPECT_EQ(hide.exitStatus(5s), 0);
    EXPECT_TRUE(waitFor([&] { return !first.windowShown(); }, 5s));
    CopyRun& toggle = start(a, {"--toggle"});
    EXPECT_EQ(toggle.exitStatus(5s), 0);
    EXPECT_TRUE(waitFor([&] { return first.windowShown(); }, 5s));
    CopyRun& toggleAgain = start(a, {"--toggle"});
    EXPECT_EQ(toggleAgain.exitStatus(5s), 0);
    EXPECT_TRUE(waitFor([&] { return !first.windowShown(); }, 5s));
    CopyRun& show = start(a, {"--show"});
    EXPECT_EQ(show.exitStatus(5s), 0);
    EXPECT_TRUE(waitFor([&] { return first.windowShown(); }, 5s));
    EXPECT_EQ(filesUnder(a), before);

    // Another data folder runs beside it.
    CopyRun& other = start(b);
    EXPECT_TRUE(upAndShown(other, socketB)) << other.err();
    EXPECT_FALSE(other.exitStatus(0ms));

    // A killed copy leaves its socket; the next start replaces it.
    first.kill(SIGKILL);
    ASSERT_TRUE(fs::is_socket(socketA));
    CopyRun& after = start(a, {"--toggle"}); // with none running, it starts one, shown
    EXPECT_TRUE(upAndShown(after, socketA)) << after.err();
    EXPECT_FALSE(after.exitStatus(0ms));
    EXPECT_FALSE(other.exitStatus(0ms)); // the other folder's copy was not touched
}

// Two starts at the same instant: one becomes the copy, the other hands it
// the request once it listens, and ends.
TEST_F(SingleCopyTest, TwoStartsAtOnceLeaveOneCopy)
{
    const fs::path a = programFolder("a");
    CopyRun& one = start(a);
    CopyRun& two = start(a);
    CopyRun* ended = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            ended = one.exitStatus(0ms) ? &one : two.exitStatus(0ms) ? &two : nullptr;
            return ended != nullptr;
        },
        10s));
    CopyRun& running = ended == &one ? two : one;
    EXPECT_EQ(ended->exitStatus(0ms), 0) << ended->err();
    EXPECT_TRUE(upAndShown(running, socketOf(a, runtime))) << running.err();
    EXPECT_FALSE(running.exitStatus(0ms));
}

// What sits at a copy's place and is not a live copy's socket is not trusted:
// a plain file there is replaced, and a runtime folder that another user
// owns is not used at all.
TEST_F(SingleCopyTest, NothingUntrustedIsUsed)
{
    const fs::path a = programFolder("a");
    const fs::path socketA = socketOf(a, runtime);
    std::ofstream(socketA) << "not a socket";
    CopyRun& first = start(a);
    EXPECT_TRUE(upAndShown(first, socketA)) << first.err();
    first.kill(SIGKILL);

    if (geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    const fs::path foreign = root / "foreign";
    fs::create_directory(foreign);
    fs::permissions(foreign, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    env["XDG_RUNTIME_DIR"] = foreign.string();
    CopyRun& second = start(a);
    const fs::path fallback = root / "tmp" / ("liaison-" + currentUserId());
    EXPECT_TRUE(upAndShown(second, socketOf(a, fallback))) << second.err();
    EXPECT_TRUE(fs::is_empty(foreign));
    EXPECT_EQ(fs::status(fallback).permissions(), fs::perms::owner_all);
}

// With no runtime folder of the session, a place in the temporary folder
// that another user or a link holds first is passed over for one under the
// data folder, said in the log; a command still reaches the running copy
// and never starts a second one.
TEST_F(SingleCopyTest, AnotherUsersPlaceIsNeverUsed)
{
    env["XDG_RUNTIME_DIR"] = "";
    const fs::path taken = root / "tmp" / ("liaison-" + currentUserId());
    const fs::path elsewhere = root / "elsewhere";
    const struct {
        const char* name;
        std::function<bool()> make; // false: cannot be set up here
    } rows[] = {
        {"another user's folder",
            [&] {
                fs::create_directory(taken);
                return geteuid() == 0 && chown(taken.c_str(), 65534, 65534) == 0;
            }},
        {"a link to a folder of ours",
            [&] {
                fs::create_directory(elsewhere);
                fs::permissions(elsewhere, fs::perms::owner_all, fs::perm_options::replace);
                fs::create_directory_symlink(elsewhere, taken);
                return true;
            }},
    };
    const fs::path a = programFolder("a");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(taken);
        fs::remove_all(elsewhere);
        if (!row.make()) {
            ADD_FAILURE() << "giving a folder to another user needs root";
            continue;
        }
        const fs::path fallback = fs::canonical(a) / (".liaison-" + currentUserId());
        CopyRun& first = start(a);
        ASSERT_TRUE(upAndShown(first, socketOf(a, fallback))) << first.err();
        EXPECT_EQ(fs::status(fallback).permissions(), fs::perms::owner_all);
        EXPECT_NE(readAll(a / "liaison.log").find("runtime folder not safe"), std::string::npos);

        CopyRun& toggle = start(a, {"--toggle"});
        EXPECT_EQ(toggle.exitStatus(10s), 0) << toggle.err();
        EXPECT_TRUE(waitFor([&] { return !first.windowShown(); }, 5s));
        EXPECT_FALSE(toggle.windowShown());
        EXPECT_FALSE(fs::exists(elsewhere) && !fs::is_empty(elsewhere)) << "a link was followed";
        first.kill(SIGKILL);
        toggle.kill(SIGKILL);
    }
}

// A copy that hangs (stopped) fills its listen queue: each of many
// commands at once still ends, in words, with a failure status.
TEST_F(SingleCopyTest, AHungCopyHoldsNoStart)
{
    const fs::path a = programFolder("a");
    CopyRun& first = start(a);
    ASSERT_TRUE(upAndShown(first, socketOf(a, runtime))) << first.err();
    first.kill(SIGSTOP);
    std::vector<CopyRun*> commands;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i)
        commands.push_back(&start(a, {"--toggle"}));
    int ended = 0;
    for (CopyRun* command : commands) {
        const std::optional<int> status = command->exitStatus(30s);
        if (!status)
            continue;
        ++ended;
        EXPECT_EQ(*status, 1) << command->err();
        EXPECT_NE(command->err().find("did not answer"), std::string::npos) << command->err();
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(ended, 60) << "commands still waiting for the hung copy";
    std::printf("60 commands against a hung copy ended after %.1f s\n", seconds);
    first.kill(SIGCONT);
}

// A FIFO where the memory file should be holds neither the job that reads
// it nor the end: TERM still ends the program with its settings saved.
TEST_F(SingleCopyTest, AFifoForTheMemoryHoldsNothing)
{
    const fs::path a = programFolder("a");
    ASSERT_EQ(mkfifo((a / "翻译记忆.txt").c_str(), 0600), 0);
    CopyRun& run = start(a);
    ASSERT_TRUE(upAndShown(run, socketOf(a, runtime))) << run.err();
    waitFor([] { return false; }, 1500ms); // the memory is read a moment after start
    ASSERT_FALSE(fs::exists(a / "setting.ini"));
    run.kill(SIGTERM);
    EXPECT_EQ(run.exitStatus(15s), 0) << run.err();
    EXPECT_TRUE(fs::exists(a / "setting.ini"));
    EXPECT_NE(readAll(a / "liaison.log").find("not a regular file"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(a / "翻译记忆.txt"));
}

} // namespace
} // namespace liaison::test
