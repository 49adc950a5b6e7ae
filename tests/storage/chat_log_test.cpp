// The day's chat log file across starts, restarts and midnight, and the
// history listing of the chat-records directory.

#include "storage/chat_log.h"
#include "support/test_support.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace liaison;
using liaison::test::FakeClock;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

namespace {

// The chat-records directory's name as the tests write it on disk; logFile builds each day's path
// under it, so logFile("2019年3月7日") gives "聊天记录/2019年3月7日.txt".
const std::string kDir = "聊天记录";

std::string logFile(const char* day)
{
    return kDir + "/" + day + ".txt";
}

// Every ChatLogTest starts on 2019-03-07 at 14:05:09, so a test that never sets the clock reads
// and writes the 2019年3月7日 file.
class ChatLogTest : public TempProgramDirTest {
protected:
    FakeClock clock{LocalMoment{2019, 3, 7, 14, 5, 9}};
};

TEST_F(ChatLogTest, TodayPathHasNoLeadingZeros)
{
    // A single-digit month and day at 09:00 show that the path carries no padding: "3月7日", never
    // "03月07日".
    clock.set(LocalMoment{2019, 3, 7, 9, 0, 0});
    EXPECT_EQ(todayLogPath(clock), "聊天记录/2019年3月7日.txt"_gbk);
    // The directory name is also pinned to its exact stored bytes, so a change in how the name is
    // encoded fails here rather than only in a converted comparison.
    EXPECT_EQ(chatLogDirectory().bytes(), "\xC1\xC4\xCC\xEC\xBC\xC7\xC2\xBC");
}

TEST_F(ChatLogTest, FirstStartEverCreatesTheDirectoryAtSave)
{
    // Loading and listing with no directory both give empty results, and neither of them creates
    // the directory.
    EXPECT_EQ(loadTodayLog(clock), GbkText());
    EXPECT_TRUE(listDirectoryFiles(kDir).empty());
    EXPECT_FALSE(TempProgramDir::existsNative(kDir));

    // Saving even empty text creates the directory and an empty file for the day.
    saveTodayLog(GbkText(), clock);
    ASSERT_TRUE(TempProgramDir::existsNative(logFile("2019年3月7日")));
    EXPECT_EQ(TempProgramDir::readNative(logFile("2019年3月7日")), "");
}

TEST_F(ChatLogTest, RestartSameDayKeepsEarlierEntriesFirst)
{
    const GbkText first = "客： 2019年3月7日14时5分9秒\r\nHello\r\n\r\n"_gbk;
    saveTodayLog(first, clock);

    // Two hours later is still the same date, so loading reads back exactly the text that was
    // saved at 14:05.
    clock.set(LocalMoment{2019, 3, 7, 16, 0, 0});
    const GbkText loaded = loadTodayLog(clock);
    EXPECT_EQ(loaded, first);
    const GbkText second = "我： 2019年3月7日16时0分1秒\r\n你好\r\n\r\n"_gbk;
    // Saving writes the whole text it is given, so putting the loaded text first keeps the earlier
    // entries ahead of the new ones.
    saveTodayLog(loaded + second, clock);

    EXPECT_EQ(TempProgramDir::readNative(logFile("2019年3月7日")), (first + second).bytes());
}

TEST_F(ChatLogTest, RunAcrossMidnightWritesTheWholeBoxToTheNewDay)
{
    std::filesystem::create_directory(kDir);
    TempProgramDir::writeNative(logFile("2019年3月7日"), "old\r\n");
    clock.set(LocalMoment{2019, 3, 7, 23, 50, 0});
    const GbkText box = loadTodayLog(clock) + "new\r\n"_gbk;

    // Only the clock at save time picks the file: the box loaded on the 7th is written, "old"
    // included, to the 8th, and the 7th's file keeps its bytes.
    clock.set(LocalMoment{2019, 3, 8, 0, 10, 0});
    saveTodayLog(box, clock);

    EXPECT_EQ(TempProgramDir::readNative(logFile("2019年3月8日")), "old\r\nnew\r\n");
    EXPECT_EQ(TempProgramDir::readNative(logFile("2019年3月7日")), "old\r\n");
}

TEST_F(ChatLogTest, SaveReplacesTheWholeFile)
{
    // The existing file is longer than the new text, so if the save did not truncate, the old
    // bytes after "short" would remain.
    TempProgramDir::writeNative(logFile("2019年3月7日"), "a much longer text than the box holds now");
    saveTodayLog("short"_gbk, clock);
    EXPECT_EQ(TempProgramDir::readNative(logFile("2019年3月7日")), "short");
}

// The order is by text, not by date: "2019年10月1日" comes before "2019年3月10日" because '1' sorts
// before '3'. Case is ignored, so "a.txt" comes before "B.txt". The dot-file, the "sub.txt" folder
// and the link to it are left out, while "notes", which has no extension, is kept.
TEST_F(TempProgramDirTest, HistoryListsFilesSortedAsTextIgnoringCase)
{
    std::filesystem::create_directory(kDir);
    for (const char* name :
        {"2019年3月7日.txt", "2019年3月10日.txt", "2019年10月1日.txt", "B.txt", "a.txt", "notes", ".hidden.txt"})
        TempProgramDir::writeNative(kDir + "/" + name, "x");
    std::filesystem::create_directory(kDir + "/sub.txt");
    std::filesystem::create_symlink("sub.txt", kDir + "/link-to-dir");

    EXPECT_EQ(listDirectoryFiles(kDir),
        (std::vector<std::string>{
            "2019年10月1日.txt", "2019年3月10日.txt", "2019年3月7日.txt", "a.txt", "B.txt", "notes"}));
}

TEST_F(TempProgramDirTest, HistoryOfAMissingDirectoryIsEmpty)
{
    EXPECT_TRUE(listDirectoryFiles("聊天记录").empty());
}

// listed[0] is the date file because '2' sorts before 'o'. readHistoryFile takes a GBK name, so
// each listed UTF-8 name goes through utf8ToGbk first. Once the file is removed, the read gives
// empty text.
TEST_F(TempProgramDirTest, HistoryShowsAFileAsTextAndAVanishedOneAsEmpty)
{
    std::filesystem::create_directory(kDir);
    const std::string gbkBody = gbk("客： 2019年3月7日14时5分9秒\r\nHi\r\n\r\n").bytes();
    TempProgramDir::writeNative(kDir + "/2019年3月7日.txt", gbkBody);
    TempProgramDir::writeNative(kDir + "/other.log", "plain");
    const std::vector<std::string> listed = listDirectoryFiles(kDir);
    ASSERT_EQ(listed.size(), 2u);

    EXPECT_EQ(readHistoryFile(utf8ToGbk(listed[0])).bytes(), gbkBody);
    EXPECT_EQ(readHistoryFile(utf8ToGbk(listed[1])), "plain"_gbk);

    std::filesystem::remove(kDir + "/2019年3月7日.txt");
    EXPECT_EQ(readHistoryFile(utf8ToGbk(listed[0])), GbkText());
}

// Names beyond GBK (saved by hand or by another program) are listed, and
// read as themselves: a "?" in their place would name no file.
TEST_F(TempProgramDirTest, HistoryReadsFilesNamedBeyondGbk)
{
    std::filesystem::create_directory(kDir);
    // Each file's body is its own name, so reading back the name's bytes shows that the converted
    // name opened that same file.
    const std::vector<std::string> names = {"감사 😀.txt", "شكرا.txt", "👍🏽1.txt", "e\xCC\x81.txt"};
    for (const std::string& name : names)
        TempProgramDir::writeNative(kDir + "/" + name, name);
    const std::vector<std::string> listed = listDirectoryFiles(kDir);
    ASSERT_EQ(listed.size(), names.size());
    for (const std::string& name : listed)
        EXPECT_EQ(readHistoryFile(utf8ToGbk(name)).bytes(), name);
}

TEST_F(TempProgramDirTest, HistoryReadsOnlyInsideTheDirectory)
{
    TempProgramDir::writeNative("setting.ini", "secret");
    std::filesystem::create_directory(kDir);
    TempProgramDir::writeNative(kDir + "/x.txt", "x");
    // Each of these names gives empty text and never the bytes of setting.ini, whether the parent
    // step uses "/" or "\\", and for ".", ".." and the empty name.
    for (const char* name : {"../setting.ini", "..\\setting.ini", "..", ".", ""})
        EXPECT_EQ(readHistoryFile(GbkText(name)), GbkText()) << name;
}

} // namespace
