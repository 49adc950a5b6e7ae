// The settings file, the day's log and the history page across runs of the
// real window: what each start shows and what each exit leaves on disk.

#include "app/controls/file_list_box.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "tests/app/program/program_fixture.h"

#include <QListWidgetItem>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

using namespace liaison;
using namespace liaison::test;

namespace {

// Each test starts and closes the program more than once on the same programDir, so whatever one
// exit leaves on disk is what the next start reads.
class StorageWindowTest : public ProgramTest {
protected:
    // No test here translates; should one, it must not leave the machine.
    void SetUp() override
    {
        TempProgramDir::writeNative(programDir.file("endpoints.ini"), "translation_host=127.0.0.1:9\n");
    }

    // Closes the window as the user does (the shutdown sequence runs).
    void closeProgram()
    {
        // The spy is attached before close() so that it counts a finished emitted during close().
        // The assert needs exactly one emission by the time close() returns. reset() then drops
        // the program so the next startProgram() builds a fresh one.
        QSignalSpy finished(program.get(), &Program::finished);
        window().close();
        ASSERT_EQ(finished.count(), 1);
        program.reset();
    }

    // Rows are read in display order, so comparing against a vector checks the order shown as well
    // as the names.
    std::vector<std::string> historyNames()
    {
        std::vector<std::string> names;
        FileListBox* list = controls().historyFileList;
        for (int row = 0; row < list->count(); ++row)
            names.push_back(list->item(row)->text().toStdString());
        return names;
    }

    // Tab 1 is made current before the click, and the click lands on the centre of the row's
    // rectangle. Selection therefore goes through the list's own mouse handling. The row must
    // exist: item(row) gives null past the end.
    void selectHistoryRow(int row)
    {
        const Controls& c = controls();
        c.tabs->setCurrentIndex(1);
        FileListBox* list = c.historyFileList;
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }
};

TEST_F(StorageWindowTest, FirstStartEverThenRestartsTheSameDay)
{
    startProgram();
    EXPECT_EQ(utf8(controls().chatLogBox->text()), "");
    EXPECT_EQ(controls().historyFileList->count(), 0);
    EXPECT_FALSE(controls().sendOriginalRadio->selected());
    EXPECT_TRUE(controls().sendTranslationRadio->selected());
    EXPECT_EQ(utf8(controls().accountBox->text()), "");
    closeProgram();

    EXPECT_EQ(TempProgramDir::readNative(programDir.file(todayLogName())), "");
    // An empty folder yields 翻译 假 and 翻译2 真, the pair matching the lit translation radio, plus an
    // account line with no value.
    EXPECT_EQ(readGbkFileAsUtf8("setting.ini"), ":::翻译---->>假\r\n:::翻译2---->>真\r\n:::账号---->>\r\n");

    startProgram();
    controls().chatLogBox->append(gbk("客： 2019年3月7日14时5分9秒\r\nfirst\r\n\r\n"));
    controls().accountBox->setText(gbk("abc"));
    closeProgram();

    // The third run must fall on the same day as the second, so both appends go to todayLogName().
    clock.advance(std::chrono::hours(1));
    startProgram();
    EXPECT_EQ(utf8(controls().accountBox->text()), "abc");
    controls().chatLogBox->append(gbk("我： 2019年3月7日15时5分9秒\r\nsecond\r\n\r\n"));
    closeProgram();

    // The third run's chat box already held the first entry when the second was appended. The exit
    // wrote both in order.
    EXPECT_EQ(readGbkFileAsUtf8(todayLogName()),
        "客： 2019年3月7日14时5分9秒\r\nfirst\r\n\r\n我： 2019年3月7日15时5分9秒\r\nsecond\r\n\r\n");
    // The empty account line was filled in, not followed by another one.
    EXPECT_EQ(readGbkFileAsUtf8("setting.ini"), ":::翻译---->>假\r\n:::翻译2---->>真\r\n:::账号---->>abc\r\n");
}

// The radio that is lit is the mode a send uses: one of them, always, and
// what the next exit writes says the same.
TEST_F(StorageWindowTest, SendModeComesBackAsOneRadio)
{
    struct Row {
        const char* file; // "" for none
        bool original;
    };
    // Traced through the rows, original is lit only where 翻译2 is 假 and 翻译 is not 假 ("真" or "1").
    // Both 真, both 假 and a file with neither line all light translation.
    const Row rows[] = {
        {":::翻译---->>真\r\n:::翻译2---->>真\r\n", false},
        {":::翻译---->>假\r\n:::翻译2---->>假\r\n", false},
        {":::翻译---->>真\r\n:::翻译2---->>假\r\n", true},
        {":::翻译---->>假\r\n:::翻译2---->>真\r\n", false},
        {":::账号---->>abc\r\n", false},
        {":::翻译---->>1\r\n:::翻译2---->>假\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        writeGbkFile("setting.ini", row.file);
        startProgram();
        EXPECT_EQ(controls().sendOriginalRadio->selected(), row.original);
        EXPECT_EQ(controls().sendTranslationRadio->selected(), !row.original);
        closeProgram();
        // Each exit rewrites the pair to match the lit radio, so a contradictory file such as both
        // 真 comes back as 假/真.
        const std::string saved = readGbkFileAsUtf8("setting.ini");
        EXPECT_NE(
            saved.find(row.original ? ":::翻译---->>真\r\n:::翻译2---->>假" : ":::翻译---->>假\r\n:::翻译2---->>真"),
            std::string::npos)
            << saved;
    }
}

TEST_F(StorageWindowTest, RunAcrossMidnightLeavesTheOldDayAsItWas)
{
    // The run starts on the 7th with that day's file present and ends after midnight. The exit
    // writes the whole chat box, including the loaded 7th entry, to the 8th's file.
    clock.set(LocalMoment{2019, 3, 7, 23, 50, 0});
    writeGbkFile("聊天记录/2019年3月7日.txt", "客： 2019年3月7日23时0分0秒\r\nlate\r\n\r\n");
    startProgram();
    controls().chatLogBox->append(gbk("客： 2019年3月8日0时5分0秒\r\nafter midnight\r\n\r\n"));
    clock.set(LocalMoment{2019, 3, 8, 0, 10, 0});
    closeProgram();

    EXPECT_EQ(readGbkFileAsUtf8("聊天记录/2019年3月7日.txt"), "客： 2019年3月7日23时0分0秒\r\nlate\r\n\r\n");
    EXPECT_EQ(readGbkFileAsUtf8("聊天记录/2019年3月8日.txt"),
        "客： 2019年3月7日23时0分0秒\r\nlate\r\n\r\n客： 2019年3月8日0时5分0秒\r\nafter midnight\r\n\r\n");
}

TEST_F(StorageWindowTest, HistoryListsEarlierDaysAsTextOnceAtStart)
{
    // Today is the 2nd, so every file here is an earlier day. notes.md is kept, while the dotted
    // file and the subfolder are left out.
    clock.set(LocalMoment{2019, 10, 2, 9, 0, 0});
    for (const char* name : {"2019年3月7日.txt", "2019年3月10日.txt", "2019年10月1日.txt", "notes.md", ".hidden.txt"})
        writeGbkFile(std::string("聊天记录/") + name, name);
    std::filesystem::create_directory(programDir.file("聊天记录/2019年9月"));
    startProgram();

    const std::vector<std::string> atStart{"2019年10月1日.txt", "2019年3月10日.txt", "2019年3月7日.txt", "notes.md"};
    EXPECT_EQ(historyNames(), atStart);

    // Written during the run: listed from the next start on.
    writeGbkFile("聊天记录/2019年10月2日.txt", "today");
    // The list is filled once at start, so a file written during the run does not appear until the
    // next start.
    EXPECT_EQ(historyNames(), atStart);
}

TEST_F(StorageWindowTest, SelectedHistoryFileShowsAndAVanishedOneShowsEmpty)
{
    writeGbkFile("聊天记录/2019年3月5日.txt", "五日\r\nfifth");
    writeGbkFile("聊天记录/2019年3月6日.txt", "六日\r\nsixth");
    startProgram();
    // Row 0 is the 5th and row 1 the 6th, and the later selections rely on that.
    ASSERT_EQ(controls().historyFileList->count(), 2);

    selectHistoryRow(1);
    EXPECT_EQ(utf8(controls().historyViewBox->text()), "六日\r\nsixth");

    // Row 0 is still listed after its file is deleted. Selecting it replaces the 6th's text with
    // an empty view.
    std::filesystem::remove(programDir.file("聊天记录/2019年3月5日.txt"));
    selectHistoryRow(0);
    EXPECT_EQ(utf8(controls().historyViewBox->text()), "");
}

} // namespace
