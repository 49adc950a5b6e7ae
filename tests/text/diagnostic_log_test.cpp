/*
 * Checks the diag log. Each line carries a timestamp, a one-letter level and an area. A capped
 * file rotates into a single older copy, and reopening counts the bytes already in the file. Lines
 * from several threads stay whole, and a path that cannot be written, or that names a FIFO, causes
 * neither a failure nor a wait. The fixture turns the stderr echo off before each test, then
 * closes the file and turns the echo back on, so an open file never carries into the next test.
 */
#include "support/temp_program_dir.h"
#include "text/diagnostic_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace liaison {
namespace {

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes unchanged; if the file cannot be opened, nothing is inserted and
    // the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class DiagnosticLogTest : public ::testing::Test {
protected:
    void SetUp() override { diag::setEchoToStderr(false); }
    void TearDown() override
    {
        diag::closeFile();
        diag::setEchoToStderr(true);
    }
    test::TempProgramDir dir;
};

TEST_F(DiagnosticLogTest, LinesCarryTimeLevelAndArea)
{
    diag::openFile("liaison.log");
    diag::warning("relay", "relay fetch failed: timed out");
    diag::info("app", "started");
    diag::closeFile();
    diag::info("app", "after closing: not in the file");

    const std::string text = readFile("liaison.log");
    EXPECT_NE(text.find(" W relay: relay fetch failed: timed out\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" I app: started\n"), std::string::npos) << text;
    // Logging after closeFile must not reach the file.
    EXPECT_EQ(text.find("after closing"), std::string::npos);
    // "YYYY-MM-DD HH:MM:SS.mmm " before the level.
    ASSERT_GE(text.size(), 24u);
    // In the "YYYY-MM-DD HH:MM:SS.mmm" prefix of the first line, byte 4 follows the four-digit
    // year and byte 19 follows the seconds.
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[19], '.');
}

TEST_F(DiagnosticLogTest, FileIsCappedWithOneOlderCopy)
{
    constexpr std::size_t kCap = 4096;
    diag::openFile("liaison.log", kCap);
    const std::string filler(100, 'x');
    for (int i = 0; i < 200; ++i) // about 25 KB: several rotations
        diag::info("test", std::to_string(i) + " " + filler);
    diag::closeFile();

    const std::string current = readFile("liaison.log");
    const std::string older = readFile("liaison.log.1");
    EXPECT_LE(current.size(), kCap);
    EXPECT_LE(older.size(), kCap);
    // Requiring the older copy to be over half the cap catches a rotation that happens long before
    // a line would fail to fit.
    EXPECT_GT(older.size(), kCap / 2);
    // Only one older copy exists: a later rotation replaces .1 rather than shifting it to .2.
    EXPECT_FALSE(exists("liaison.log.2"));
    // The newest line is in the current file, whole; the older copy ends
    // where the current one begins.
    EXPECT_NE(current.find(" 199 " + filler + "\n"), std::string::npos);
    EXPECT_EQ(older.back(), '\n');
}

TEST_F(DiagnosticLogTest, ReopeningAppendsAndCountsWhatIsThere)
{
    diag::openFile("liaison.log", 300);
    diag::info("app", std::string(150, 'a'));
    diag::closeFile();
    diag::openFile("liaison.log", 300);
    diag::info("app", std::string(150, 'b')); // would pass the cap: rotates first
    diag::closeFile();
    // After reopening, the 150 a-bytes and their prefix already count toward the 300 cap, so the
    // new line rotates them into .1 and the current file holds only the b-line.
    EXPECT_NE(readFile("liaison.log.1").find(std::string(150, 'a')), std::string::npos);
    EXPECT_EQ(readFile("liaison.log").find(std::string(150, 'a')), std::string::npos);
}

TEST_F(DiagnosticLogTest, LinesFromManyThreadsStayWhole)
{
    diag::openFile("liaison.log");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                diag::info("thread", std::string(50, static_cast<char>('a' + t)));
        });
    for (auto& thread : threads)
        thread.join();
    diag::closeFile();

    std::istringstream lines(readFile("liaison.log"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Each thread writes its own letter, so a line interleaved from two writes would end in
        // mixed letters; 4 threads times 100 lines gives 400.
        const std::string tail = line.substr(line.size() - 50);
        EXPECT_EQ(tail, std::string(50, tail[0])) << line;
    }
    EXPECT_EQ(count, 400);
}

TEST_F(DiagnosticLogTest, UnwritableFolderIsNoFailure)
{
    diag::openFile("no/such/folder/liaison.log");
    diag::warning("app", "goes nowhere, quietly");
    // openFile creates no missing folders: the warning is dropped and nothing appears on disk.
    EXPECT_FALSE(exists("no"));
}

// A FIFO or a device by the log's name is not written to, and opening it
// does not wait for a reader (the program would never start).
TEST_F(DiagnosticLogTest, OnlyARegularFileIsALog)
{
    ASSERT_EQ(::mkfifo("liaison.log", 0600), 0);
    // The open runs in a child, so if opening a FIFO with no reader blocked, the child could be
    // killed instead of hanging the test.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        diag::openFile("liaison.log");
        diag::warning("app", "to stderr alone");
        ::_exit(0);
    }
    int status = -1;
    // Polls up to 100 times at 50 ms, about five seconds; if the child never finished, status
    // stays -1 and the child is killed and reaped.
    for (int i = 0; i < 100 && ::waitpid(child, &status, WNOHANG) != child; ++i)
        ::usleep(50000);
    if (status == -1) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "opening the log blocked";
}

} // namespace
} // namespace liaison
