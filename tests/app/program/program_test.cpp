// The program in-process: start-up state, placement, visibility, the links
// of the account page, and the shutdown sequence.

#include "app/adapters/message_box.h"
#include "app/controls/file_list_box.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "program_fixture.h"
#include "storage/chat_log.h"
#include "text/file_ops.h"

#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <future>
#include <memory>

using namespace liaison;
using namespace liaison::test;

namespace {

// Qt strings here are compared from UTF-8 literals, while the program's own text is GBK.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST_F(ProgramTest, StartsOnTheAccountPageWithNothingSaved)
{
    startProgram();
    const Controls& c = controls();

    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().windowTitle().isEmpty());
    EXPECT_TRUE(window().windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window().windowFlags() & Qt::WindowStaysOnTopHint);
    // Bottom-right on the 1920 x 1080 offscreen screen: x = 1920 - 959 = 961 and y = 1080 - 655 =
    // 425. That leaves 50 pixels below the 605-pixel window.
    EXPECT_EQ(window().size(), QSize(959, 605));
    EXPECT_EQ(window().pos(), QPoint(1920 - 959, 1080 - 655));

    // Index 2 is 我的账户, the account page, as the tab texts below show.
    EXPECT_EQ(c.tabs->currentIndex(), 2);
    EXPECT_EQ(c.tabs->tabText(0), u("在线客服"));
    EXPECT_EQ(c.tabs->tabText(1), u("历史记录"));
    EXPECT_EQ(c.tabs->tabText(2), u("我的账户"));

    // No "setting.ini": 发送译文 alone and the account is empty.
    EXPECT_FALSE(c.sendOriginalRadio->selected());
    EXPECT_TRUE(c.sendTranslationRadio->selected());
    EXPECT_TRUE(c.accountBox->text().empty());
    EXPECT_TRUE(c.chatLogBox->text().empty());
    EXPECT_EQ(c.historyFileList->count(), 0);
    // Both timers have period 0 until a lookup succeeds; the wiring tests see the delay timer at
    // 3000 afterwards.
    EXPECT_EQ(c.pollTimer->period(), 0);
    EXPECT_EQ(c.pollDelayTimer->period(), 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(ProgramTest, ControlsSitInTabControlCoordinatesAndShowWithTheirPage)
{
    startProgram();
    const Controls& c = controls();
    struct Row {
        QWidget* control;
        QWidget* parent;
        QRect geometry;
        int page;
    };
    // Each row gives the expected parent, the geometry relative to that parent, and the page the
    // control belongs to. Page -1 means the control is shown on every page.
    const Row rows[] = {
        {c.tabs, c.backgroundPicture, {13, 44, 931, 555}, -1},
        {c.hideButton, c.backgroundPicture, {852, 0, 104, 40}, -1},
        {c.chatLogBox, c.tabs, {6, 23, 509, 489}, 0},
        {c.inputBox, c.tabs, {3, 519, 808, 26}, 0},
        {c.sendOriginalRadio, c.translationPanel, {95, 465, 69, 16}, 0},
        {c.historyFileList, c.tabs, {523, 20, 400, 472}, 1},
        {c.supportLink, c.tabs, {16, 504, 251, 24}, 2},
    };
    for (int page : {0, 1, 2}) {
        c.tabs->setCurrentIndex(page);
        for (const Row& row : rows) {
            EXPECT_EQ(row.control->parentWidget(), row.parent) << row.control->objectName().toStdString();
            EXPECT_EQ(row.control->geometry(), row.geometry) << row.control->objectName().toStdString();
            // A control must be visible exactly when it is page-independent or its page is the
            // current one.
            EXPECT_EQ(row.control->isVisible(), row.page < 0 || row.page == page)
                << row.control->objectName().toStdString() << " on page " << page;
        }
    }
}

TEST_F(ProgramTest, CaptionsAndInitialTexts)
{
    startProgram();
    const Controls& c = controls();
    EXPECT_EQ(c.sendButton->text(), u("发送消息"));
    EXPECT_EQ(c.openFolderButton->text(), u("打开聊天记录所在文件夹"));
    EXPECT_EQ(c.lookupButton->text(), u("检测与绑定"));
    EXPECT_EQ(c.openWebButton->text(), u("打开网页端"));
    EXPECT_EQ(c.enterSendLabel->text(), u("回车发送设置："));
    EXPECT_EQ(c.myTranslationLabel->text(), u("我的译文（同步输入框）"));
    EXPECT_EQ(c.backTranslationLabel->text(), u("反翻译验算我的译文（同步输入框）"));
    EXPECT_EQ(c.ieWarningLabel->text(), u("请勿使用IE打开，否则将失效"));
    EXPECT_EQ(c.sendOriginalRadio->text(), u("发送原文"));
    EXPECT_EQ(c.sendTranslationRadio->text(), u("发送译文"));
    // Plain text, so the label never interprets markup.
    EXPECT_EQ(c.ieWarningLabel->textFormat(), Qt::PlainText);
}

TEST_F(ProgramTest, StartsWithTodaysLogTheHistoryAndTheSavedSettings)
{
    writeGbkFile(todayLogName(), "客： 2019年3月7日9时0分0秒\r\nhello\r\n\r\n");
    writeGbkFile("聊天记录/2019年3月6日.txt", "old");
    // Settings lines take the form ":::key---->>value". Here 翻译 = 假 leaves 发送原文 off, 翻译2 = 真
    // selects 发送译文, and 账号 fills the account box.
    writeGbkFile("setting.ini", ":::翻译---->>假\r\n:::翻译2---->>真\r\n:::账号---->>abc\r\n");
    startProgram();
    const Controls& c = controls();

    EXPECT_EQ(utf8(c.chatLogBox->text()), "客： 2019年3月7日9时0分0秒\r\nhello\r\n\r\n");
    // Two entries: today's log and the older day's file, both in 聊天记录.
    EXPECT_EQ(c.historyFileList->count(), 2);
    EXPECT_FALSE(c.sendOriginalRadio->selected());
    EXPECT_TRUE(c.sendTranslationRadio->selected());
    EXPECT_EQ(utf8(c.accountBox->text()), "abc");
}

TEST_F(ProgramTest, SelectingAHistoryFileShowsIt)
{
    writeGbkFile("聊天记录/2019年3月6日.txt", "昨天\r\nyesterday");
    writeGbkFile("聊天记录/2019年3月5日.txt", "before");
    startProgram();
    const Controls& c = controls();
    c.tabs->setCurrentIndex(1);
    FileListBox* list = c.historyFileList;
    ASSERT_EQ(list->count(), 2);
    // Row 1 holds the 3月6日 file, as the expected text shows. The click goes through the viewport
    // at that row's center.
    const QRect row = list->visualItemRect(list->item(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    EXPECT_EQ(utf8(c.historyViewBox->text()), "昨天\r\nyesterday");
}

TEST_F(ProgramTest, EscapeClosesAndSavesTheLogOfTheDayOfExitAndTheSettings)
{
    startProgram();
    QSignalSpy finished(program.get(), &Program::finished);
    const Controls& c = controls();
    c.chatLogBox->setText(gbk("line one\r\n"));
    c.accountBox->setText(gbk("operator"));
    c.sendOriginalRadio->click();
    const std::string startDay = todayLogName();
    // Moving the clock a day ahead means the exit day differs from the start day. The log must
    // then be written under the exit day's name only.
    clock.advance(std::chrono::hours(24)); // the run goes past midnight

    c.tabs->setCurrentIndex(0);
    c.inputBox->editor()->setFocus();
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Escape);

    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(readGbkFileAsUtf8(todayLogName()), "line one\r\n");
    EXPECT_FALSE(TempProgramDir::existsNative(programDir.file(startDay)));
    // 翻译 now follows the clicked 发送原文 radio (真), 翻译2 follows 发送译文 (假), and the account is saved as
    // typed.
    EXPECT_EQ(readGbkFileAsUtf8("setting.ini"), ":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>operator\r\n");
}

TEST_F(ProgramTest, ShutdownSequenceRunsOnce)
{
    startProgram();
    QSignalSpy finished(program.get(), &Program::finished);
    window().close();
    ASSERT_EQ(finished.count(), 1);
    // A second request (the session ending after the window closed) must
    // not write the files again.
    TempProgramDir::writeNative(programDir.file("setting.ini"), "kept");
    program->shutDown();
    window().close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("setting.ini")), "kept");
}

// A job stuck in the file system (a hung network mount) holds shutdown
// for a bounded time only; the settings are saved and the program ends.
TEST_F(ProgramTest, AStuckJobIsLeftBehindAndTheStateIsSaved)
{
    startProgram();
    QSignalSpy finished(program.get(), &Program::finished);
    controls().accountBox->setText(gbk("operator"));
    // The job blocks on a shared future of this promise. It stays stuck until set_value, which
    // comes only after the Program is gone.
    auto release = std::make_shared<std::promise<void>>();
    program->jobs().start([stuck = release->get_future().share()] { stuck.wait(); });

    window().close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_NE(readGbkFileAsUtf8("setting.ini").find("operator"), std::string::npos);
    // Destroying the Program while the job still blocks shows that destruction does not join it.
    // The job is released only afterwards so its thread can end.
    program.reset(); // nor does the end of the program wait for it
    release->set_value();
}

// SIGTERM and the session's end close the window whatever its state.
TEST_F(ProgramTest, ClosingWhileHiddenStillRunsTheShutdownSequence)
{
    startProgram();
    QSignalSpy finished(program.get(), &Program::finished);
    // Hides the window through the same toggle path the hot key feedback uses.
    controls().enterSendLabel->pressToggleKey();
    ASSERT_FALSE(window().isVisible());
    window().close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(TempProgramDir::existsNative(programDir.file("setting.ini")));
}

TEST_F(ProgramTest, HideButtonHidesFirstThenShowsTheMessage)
{
    startProgram();
    bool visibleDuringMessage = true;
    // Records visibility at the moment the message appears. False proves the window hid before the
    // message was shown.
    messages.onShow = [&] { visibleDuringMessage = window().isVisible(); };
    QTest::mousePress(controls().hideButton, Qt::LeftButton);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "隐藏到后台，F2键或有新消息时被将激活");
    EXPECT_FALSE(visibleDuringMessage);
    EXPECT_FALSE(window().isVisible());
}

TEST_F(ProgramTest, HotKeyFeedbackTogglesVisibility)
{
    startProgram();
    Label* target = controls().enterSendLabel;
    target->pressToggleKey();
    EXPECT_FALSE(window().isVisible());
    target->pressToggleKey();
    EXPECT_TRUE(window().isVisible());
    // After a hide and a show, the window returns to the same bottom-right spot.
    EXPECT_EQ(window().pos(), QPoint(1920 - 959, 1080 - 655));
}

TEST_F(ProgramTest, WebLinkOpensOnlyHttpAddresses)
{
    struct Row {
        const char* text;
        const char* opened; // nullptr: nothing handed to the desktop
    };
    const Row rows[] = {
        {"", nullptr},
        {"http://127.0.0.1:8080/relay/test/", "http://127.0.0.1:8080/relay/test/"},
        {"HTTPS://example.invalid/a?b=c", "https://example.invalid/a?b=c"},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"javascript:alert(1)", nullptr},
        {"relay test account", nullptr},
        {"http://", nullptr},
        {"ftp://example.invalid/", nullptr},
    };
    startProgram();
    for (const Row& row : rows) {
        // Cleared for each row, so every row is judged on its own click.
        opened.clear();
        controls().webLinkBox->setText(gbk(row.text));
        controls().openWebButton->click();
        if (row.opened) {
            ASSERT_EQ(opened.size(), 1u) << row.text;
            EXPECT_EQ(opened[0].toString().toStdString(), row.opened);
        } else {
            EXPECT_TRUE(opened.empty()) << row.text;
        }
    }
}

TEST_F(ProgramTest, SupportLinkOpensTheConfiguredMakerPage)
{
    // maker_page_url in endpoints.ini sets where the support link goes.
    TempProgramDir::writeNative(programDir.file("endpoints.ini"), "maker_page_url=https://maker.invalid/about\n");
    startProgram();
    QTest::mousePress(controls().supportLink, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://maker.invalid/about")));
}

TEST_F(ProgramTest, SupportLinkIgnoresAConfiguredNonWebAddress)
{
    // A configured address that is not a web address is dropped, just as the web link box drops
    // one.
    TempProgramDir::writeNative(programDir.file("endpoints.ini"), "maker_page_url=file:///etc/passwd\n");
    startProgram();
    QTest::mousePress(controls().supportLink, Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
}

TEST_F(ProgramTest, FolderButtonCreatesAndOpensTheChatLogFolder)
{
    startProgram();
    controls().openFolderButton->click();
    // The folder does not exist beforehand, so the click must create it before opening it as a
    // local file URL.
    const std::string folder = programDir.file("聊天记录");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(folder)));
}

TEST_F(ProgramTest, EnableTimerTickStartsThePollTimerOnce)
{
    startProgram();
    const Controls& c = controls();
    // The first tick of the delay timer sets the poll period to 3000 ms.
    emit c.pollDelayTimer->tick();
    EXPECT_EQ(c.pollTimer->period(), 3000);
    const int remaining = c.pollTimer->remainingTime();
    QTest::qWait(50);
    // A restart would push the remaining time back up to about 3000. After the 50 ms wait, a kept
    // rhythm reads about 50 ms lower instead, for example 2950.
    emit c.pollDelayTimer->tick(); // the same period again: the rhythm is kept
    EXPECT_LT(c.pollTimer->remainingTime(), remaining);
}

} // namespace

namespace {

// The real "信息：" box, answered by a timer as an operator would.
TEST(DialogMessageSink, ShowsACaptionedPlainBoxAboveTheWindow)
{
    // Each default differs from the expected value (Warning icon, no buttons, not on top). A field
    // the timer never filled therefore fails.
    struct Seen {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::Warning;
        int buttons = 0;
        bool onTop = false;
    } seen;
    // showMessage blocks in the box's own event loop. This zero-delay timer runs inside that loop,
    // reads the box and accepts it so showMessage can return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = {box->windowTitle(), box->text(), box->icon(), int(box->buttons().size()),
            bool(box->windowFlags() & Qt::WindowStaysOnTopHint)};
        box->accept();
    });
    DialogMessageSink sink;
    // Tags in the text must come back as written in the box's text.
    sink.showMessage(gbk("<b>隐藏</b>"));
    EXPECT_EQ(seen.caption, QString::fromUtf8("信息："));
    EXPECT_EQ(seen.text, QString::fromUtf8("<b>隐藏</b>"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.onTop);
}

} // namespace
