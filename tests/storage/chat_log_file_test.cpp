// Today's file kept entry by entry: what a crash part-way through an
// append leaves, and what the next load makes of it.

#include "storage/chat_log.h"
#include "storage/chat_log_file.h"
#include "support/test_support.h"
#include "text/file_ops.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace liaison;
using liaison::test::FakeClock;
using liaison::test::TempProgramDir;

namespace {

const std::string kToday = "聊天记录/2019年3月7日.txt";

constexpr std::size_t kAllButOne = ~std::size_t(0);

// Where the file size limit stops the append, counted in bytes of the entry.
struct Cut {
    const char* name;
    std::size_t entryBytesWritten;
    // Run between the crash and the next load: another process at work.
    void (*meanwhile)(const std::string& logFile);
};

void PrintTo(const Cut& cut, std::ostream* out)
{
    *out << cut.name;
}

class InterruptedAppendTest : public ::testing::TestWithParam<Cut> {
protected:
    // Logs `entry` in a child process that the kernel kills (SIGXFSZ) once
    // the file reaches `limit` bytes: a crash in the middle of the write.
    void appendInChildKilledAt(std::size_t limit, const GbkText& entry)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            ChatLogFile file(clock);
            const GbkText text = file.load();
            rlimit rl{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &rl);
            file.saveAdded(entry, [&] { return text + entry; });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the append was not cut off";
    }

    TempProgramDir programDir;
    FakeClock clock;
};

TEST_P(InterruptedAppendTest, NextLoadCutsOffThePieceOfTheEntry)
{
    // Longer than the append's record, which the limit must let through.
    GbkText before;
    for (int i = 0; i < 50; ++i)
        before += "客： 2019年3月7日14时5分9秒\r\nearlier\r\n\r\n"_gbk;
    const GbkText entry = "我： 2019年3月7日14时6分0秒\r\n这条没写完\r\n\r\n"_gbk;
    std::filesystem::create_directory("聊天记录");
    TempProgramDir::writeNative(kToday, before.bytes());

    const std::size_t written
        = GetParam().entryBytesWritten == kAllButOne ? entry.size() - 1 : GetParam().entryBytesWritten;
    appendInChildKilledAt(before.size() + written, entry);
    ASSERT_EQ(std::filesystem::file_size(kToday), before.size() + written)
        << "the crash did not leave the piece this case is about";
    if (GetParam().meanwhile)
        GetParam().meanwhile(kToday);
    const std::string onDiskBeforeLoad = TempProgramDir::readNative(kToday);

    const GbkText loaded = loadTodayLog(clock);

    if (GetParam().meanwhile) {
        // Bytes someone else wrote are never cut.
        EXPECT_EQ(loaded.bytes(), onDiskBeforeLoad);
        EXPECT_EQ(TempProgramDir::readNative(kToday), onDiskBeforeLoad);
    } else {
        EXPECT_EQ(loaded, before);
        EXPECT_EQ(TempProgramDir::readNative(kToday), before.bytes());
    }
    // The record is settled: a later load leaves even a piece of the same
    // entry alone.
    const std::string again = before.bytes() + entry.bytes().substr(0, 3);
    TempProgramDir::writeNative(kToday, again);
    EXPECT_EQ(loadTodayLog(clock).bytes(), again);
}

INSTANTIATE_TEST_SUITE_P(Crash, InterruptedAppendTest,
    ::testing::Values(Cut{"BeforeAnyByte", 0, nullptr},
        // "我" is two bytes: the cut falls inside the character.
        Cut{"InsideATwoByteCharacter", 1, nullptr}, Cut{"OneByteShort", kAllButOne, nullptr},
        Cut{"ThenAnotherProgramAppended", 5,
            [](const std::string& file) {
                TempProgramDir::writeNative(file, TempProgramDir::readNative(file) + "typed elsewhere");
            }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
