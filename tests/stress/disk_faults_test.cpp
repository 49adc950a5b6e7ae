// Writes that fail: a read-only chat log directory and settings file, and
// a disk that fills up part-way through a write. The program goes on
// without a word, ends normally, and never leaves a file cut short.

#include "stress_harness.h"
#include "support/read_only_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace liaison::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> leftoverTemporaries(const std::string& directory)
{
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(name);
    }
    return found;
}

// Runs one message through the log and ends with Esc; the program must
// say nothing (no second window) and end normally.
void logAMessageAndQuit(StressProgram& p, LiaisonProcess::Options options = {})
{
    ASSERT_TRUE(p.launch(options));
    ASSERT_TRUE(p.lookUpAndWaitForFirstPoll());
    p.sim().customerSays(StressProgram::kAccount, "cannot be kept");
    // Its translation is asked for once the entry is in the window; the
    // poll that tried to save it is over once the one after it starts.
    ASSERT_TRUE(waitFor([&] { return p.countOf(translationFromEnglish("cannot be kept")) > 0; }, 15s));
    ASSERT_TRUE(p.waitForFreshPoll(15s));
    EXPECT_TRUE(p.process().running());
    EXPECT_EQ(p.visibleWindowCount(), 1) << "something was reported";
    ASSERT_TRUE(p.pressEscape());
    const auto exitCode = p.process().waitForExit(10s);
    ASSERT_TRUE(exitCode) << "the program did not end";
    EXPECT_EQ(*exitCode, 0);
}

TEST(DiskFaultTest, ReadOnlyLogDirectoryAndSettingsFile)
{
    StressProgram p;
    const std::string earlier = "客： 2026年1月1日1时1分1秒\r\nearlier\r\n\r\n";
    p.writeTodayLog(earlier);
    // Without the send-translation line: the program would add it.
    const std::string settings = gbk(":::翻译---->>真\r\n:::账号---->>stress\r\n");
    TempProgramDir::writeNative(p.file("setting.ini"), settings);
    const ReadOnlyPath logDirectory(p.file("聊天记录"));
    const ReadOnlyPath settingsFile(p.file("setting.ini"));
    if (!logDirectory.applied() || !settingsFile.applied())
        GTEST_SKIP() << "cannot make files read-only here";

    logAMessageAndQuit(p);

    EXPECT_EQ(p.readTodayLog(), gbk(earlier));
    EXPECT_EQ(TempProgramDir::readNative(p.file("setting.ini")), settings);
    EXPECT_TRUE(leftoverTemporaries(p.file("聊天记录")).empty());
    EXPECT_TRUE(leftoverTemporaries(p.dir().path()).empty());
}

// A small file system mounted over the log directory (root only) and
// filled up, or a file size limit on the process; either way a few bytes
// of the new entry fit and the rest does not, so the write fails part-way
// whether it appends the entry or rewrites the whole day.
enum class FillUp { SmallFileSystem, FileSizeLimit };

std::string nameOf(FillUp way)
{
    return way == FillUp::SmallFileSystem ? "SmallFileSystem" : "FileSizeLimit";
}

void PrintTo(FillUp way, std::ostream* out)
{
    *out << nameOf(way);
}

using DiskFullTest = ::testing::TestWithParam<FillUp>;

// Unmounted before the program directory is removed.
class SmallFileSystem {
public:
    bool mountAt(const std::string& directory)
    {
        if (mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0)
            return false;
        m_at = directory;
        return true;
    }
    // Takes every free block but `spare` with a file of its own.
    bool fillLeaving(unsigned long spare)
    {
        struct statvfs st {};
        if (statvfs(m_at.c_str(), &st) != 0 || st.f_bavail <= spare)
            return false;
        TempProgramDir::writeNative(m_at + "/.filler", std::string((st.f_bavail - spare) * st.f_bsize, 'f'));
        return statvfs(m_at.c_str(), &st) == 0 && st.f_bavail == spare;
    }
    ~SmallFileSystem()
    {
        if (!m_at.empty())
            umount2(m_at.c_str(), MNT_DETACH);
    }

private:
    std::string m_at;
};

TEST_P(DiskFullTest, OldLogStaysWhole)
{
    StressProgram p;
    // 40 KB of earlier entries: a rewrite needs room for 80 KB at once. The
    // last one is padded so that the file's last 4 KiB block has 10 bytes
    // free: the start of an appended entry fits, its end does not.
    const std::string header = "客： 2026年1月1日1时1分1秒\r\n";
    std::string earlier;
    while (earlier.size() < 40 * 1024)
        earlier += header + "an earlier message of this day\r\n\r\n";
    const std::size_t unpadded = gbk(earlier).size() + gbk(header).size() + 4;
    earlier += header + std::string((2 * 4096 - 10 - unpadded % 4096) % 4096, '.') + "\r\n\r\n";
    const std::string logDirectory = p.file("聊天记录");
    fs::create_directories(logDirectory);

    LiaisonProcess::Options options;
    SmallFileSystem smallDisk;
    if (GetParam() == FillUp::SmallFileSystem) {
        if (!smallDisk.mountAt(logDirectory))
            GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    p.writeTodayLog(earlier);
    // One block left: room for the program's small note of an append in
    // progress, none for the entry's second block or a whole new day.
    if (GetParam() == FillUp::SmallFileSystem) {
        ASSERT_TRUE(smallDisk.fillLeaving(1));
    }
    if (GetParam() == FillUp::FileSizeLimit) {
        // The limit holds for every file, and the program writes its skin
        // engine beside itself on its first start: that start comes first.
        ASSERT_TRUE(p.launch());
        ASSERT_TRUE(p.pressEscape());
        ASSERT_TRUE(p.process().waitForExit(10s));
        // Room for the old log and a few bytes, not for a new entry.
        options.fileSizeLimit = gbk(earlier).size() + 16;
    }

    logAMessageAndQuit(p, options);

    EXPECT_EQ(p.readTodayLog(), gbk(earlier)) << "the old log was cut short or changed";
    EXPECT_TRUE(leftoverTemporaries(logDirectory).empty());
    // What does fit is still written.
    EXPECT_NE(TempProgramDir::readNative(p.file("setting.ini")).find(gbk(":::账号---->>stress")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Disk, DiskFullTest, ::testing::Values(FillUp::SmallFileSystem, FillUp::FileSizeLimit),
    [](const auto& info) { return nameOf(info.param); });

} // namespace
} // namespace liaison::test
