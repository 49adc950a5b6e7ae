// Canned replies in the real window (offscreen), against a loopback relay
// and translator: the list over the input line, what Enter sends after an
// insert, the 常用语 page and the file beside the program.

#include "account_fixture.h"
#include "app/controls/label.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "app/window/canned_replies_page.h"
#include "storage/glossary.h"
#include "text/codepage.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace liaison;
using namespace liaison::test;

namespace {

const std::string kFile = "# 常用语\n"
                          "thanks\t非常感谢您的耐心等待\tThank you for your patience.\n"
                          "th2\t谢谢\n"
                          "ship\t今天发货\tIt ships today.\n"
                          "no tab here\n";

// Letters as keys; Chinese as an input method commits it.
void typeText(QWidget* editor, const QString& text)
{
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClicks(editor, QString(ch));
            continue;
        }
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        QCoreApplication::sendEvent(editor, &commit);
    }
}

class CannedWindowTest : public AccountProgramTest {
protected:
    void SetUp() override
    {
        AccountProgramTest::SetUp();
        TempProgramDir::writeNative(programDir.file("常用语.txt"), kFile);
    }

    const Controls& start(bool sendTranslation = true)
    {
        startProgram();
        const Controls& c = controls();
        // The replies come in once the window is up, as the operator sees it.
        EXPECT_TRUE(waitUntil([&] {
            const auto* table = c.cannedRepliesPage->findChild<QTableView*>(QStringLiteral("cannedReplyTable"));
            return table && table->model() && table->model()->rowCount() == 3;
        }));
        c.accountBox->setText(gbk("acct"));
        c.lookupButton->click();
        EXPECT_TRUE(waitUntil([&] { return c.lookupButton->text() == QStringLiteral("检测与绑定"); }));
        (sendTranslation ? c.sendTranslationRadio : c.sendOriginalRadio)->click();
        c.tabs->setCurrentIndex(0);
        c.inputBox->editor()->setFocus();
        return c;
    }

    QListWidget* popup() { return window().findChild<QListWidget*>(QStringLiteral("cannedReplyPopup")); }
    bool listOpen() { return popup()->isVisible(); }
    QStringList rows()
    {
        QStringList texts;
        for (int i = 0; i < popup()->count(); ++i)
            texts << popup()->item(i)->text().section(QStringLiteral("  "), 0, 0);
        return texts;
    }
    QWidget* editor() { return controls().inputBox->editor(); }
    std::string input() { return utf8(controls().inputBox->text()); }

    static std::string encoded(const std::string& utf8Text) { return percentEncode(utf8ToGbk(utf8Text)).bytes(); }
};

// Keys on the input line, the list open or not.
struct KeysCase {
    const char* name;
    const char* typed;
    std::vector<Qt::Key> keys;
    const char* input;  // afterwards
    bool open;          // the list, afterwards
    QStringList rowsAt; // the codes listed once typed; empty: no list
};

void PrintTo(const KeysCase& c, std::ostream* os)
{
    *os << c.name;
}

class CannedKeysTest : public CannedWindowTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(CannedKeysTest, ListFollowsTheKeys)
{
    const KeysCase& k = GetParam();
    start();
    typeText(editor(), QString::fromUtf8(k.typed));
    EXPECT_EQ(listOpen() ? rows() : QStringList(), k.rowsAt);
    for (const Qt::Key key : k.keys)
        QTest::keyClick(editor(), key);
    EXPECT_EQ(input(), k.input);
    EXPECT_EQ(listOpen(), k.open);
    QTest::qWait(300);
    EXPECT_TRUE(sends().empty()); // no key of these sends while the list is open
    EXPECT_TRUE(window().isVisible());
}

const QStringList kTh = {QStringLiteral("thanks"), QStringLiteral("th2")};

INSTANTIATE_TEST_SUITE_P(Keys, CannedKeysTest,
    ::testing::Values(KeysCase{"EnterInsertsTheFirst", "/th", {Qt::Key_Return}, "非常感谢您的耐心等待", false, kTh},
        KeysCase{"DownThenTab", "/th", {Qt::Key_Down, Qt::Key_Tab}, "谢谢", false, kTh},
        KeysCase{"UpWrapsRound", "/th", {Qt::Key_Up, Qt::Key_Return}, "谢谢", false, kTh},
        // Esc closes the list and leaves the text; the window stays.
        KeysCase{"EscapeKeepsTheText", "/th", {Qt::Key_Escape}, "/th", false, kTh},
        KeysCase{"EscapeStaysClosedWhileTyping", "/t", {Qt::Key_Escape, Qt::Key_H}, "/th", false,
            {QStringLiteral("thanks"), QStringLiteral("th2"), QStringLiteral("ship")}},
        KeysCase{"AfterASpaceOnlyTheCodeIsReplaced", "好的 /sh", {Qt::Key_Return}, "好的 今天发货", false,
            {QStringLiteral("ship")}},
        KeysCase{"TypingFilters", "/th2", {}, "/th2", true, {QStringLiteral("th2")}},
        KeysCase{"NothingMatchesNoList", "/zz", {}, "/zz", false, {}},
        KeysCase{"NotAfterASpace", "a/th", {}, "a/th", false, {}},
        KeysCase{"ChinesePunctuationComma", "、sh", {Qt::Key_Return}, "今天发货", false, {QStringLiteral("ship")}}),
    [](const auto& info) { return std::string(info.param.name); });

// What Enter sends once a reply is in the input line.
struct SendCase {
    const char* name;
    bool sendTranslation;
    const char* editAfter; // typed after the insert
    std::string sent;      // UTF-8
    bool engineAsked;      // for the input's Chinese
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class CannedSendTest : public CannedWindowTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(CannedSendTest, EnterSends)
{
    const SendCase& s = GetParam();
    const Controls& c = start(s.sendTranslation);
    QTest::keyClicks(editor(), QStringLiteral("/th"));
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QString::fromUtf8(s.editAfter));
    if (!*s.editAfter && s.sendTranslation) {
        // Shown at once, no engine in between.
        EXPECT_EQ(utf8(c.myTranslationBox->text()), "Thank you for your patience.");
        EXPECT_EQ(c.myTranslationEngineLabel->text(), QStringLiteral("· 常用语"));
    }
    QTest::keyClick(editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); })) << utf8(c.myTranslationBox->placeholder());
    EXPECT_EQ(sends(), std::vector<std::string>{encoded(s.sent)});

    const std::string chinese = std::string("非常感谢您的耐心等待") + s.editAfter;
    bool asked = false;
    for (const FakeTranslator::Ask& ask : translator.asks())
        asked = asked || (ask.first == "zh-CN" && ask.second == chinese);
    EXPECT_EQ(asked, s.engineAsked);
}

INSTANTIATE_TEST_SUITE_P(Modes, CannedSendTest,
    ::testing::Values(SendCase{"ApprovedEnglish", true, "", "Thank you for your patience.", false},
        SendCase{"EditedGoesToTheEngine", true, "!", "[en]非常感谢您的耐心等待!", true},
        SendCase{"OriginalUnchanged", false, "", "非常感谢您的耐心等待", false}),
    [](const auto& info) { return std::string(info.param.name); });

// While the list is open, what follows the "/" is a search: the translator
// hears nothing of it. Once the list closes without an insert, the input
// is translated as it stands.
struct SearchCase {
    const char* name;
    const char* typed;
    std::vector<Qt::Key> keys;
    bool leave;                     // the focus goes elsewhere afterwards
    std::vector<std::string> asked; // the input's Chinese the translator heard
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

class CannedSearchTest : public CannedWindowTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(CannedSearchTest, NothingHalfTypedLeaves)
{
    const SearchCase& k = GetParam();
    const Controls& c = start();
    translator.clearAsks();
    typeText(editor(), QString::fromUtf8(k.typed));
    for (const Qt::Key key : k.keys)
        QTest::keyClick(editor(), key);
    if (k.leave)
        c.accountBox->editor()->setFocus();
    if (!k.asked.empty())
        ASSERT_TRUE(translator.waitForAsks(1));
    QTest::qWait(700); // well past the typing pause
    std::vector<std::string> asked;
    for (const FakeTranslator::Ask& ask : translator.asks())
        if (ask.first == "zh-CN")
            asked.push_back(ask.second);
    EXPECT_EQ(asked, k.asked);
}

INSTANTIATE_TEST_SUITE_P(Search, CannedSearchTest,
    ::testing::Values(SearchCase{"OpenListSendsNothing", "/th", {}, false, {}},
        SearchCase{"TextBeforeTheSearchWaitsWithIt", "好的 /t", {}, false, {}},
        SearchCase{"InsertSendsTheApprovedReplyNowhere", "/th", {Qt::Key_Return}, false, {}},
        SearchCase{"EscapeTranslatesTheBox", "/th", {Qt::Key_Escape}, false, {"/th"}},
        SearchCase{"FocusLeavingTranslatesTheBox", "/th", {}, true, {"/th"}},
        SearchCase{"NoMatchTranslatesTheBox", "/zz", {}, false, {"/zz"}},
        SearchCase{"CursorMovedBackTranslatesTheBox", "/th", {Qt::Key_Home}, false, {"/th"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CannedWindowTest, ClickOnARowInserts)
{
    start();
    QTest::keyClicks(editor(), QStringLiteral("/th"));
    ASSERT_TRUE(listOpen());
    const QRect second = popup()->visualItemRect(popup()->item(1));
    QTest::mouseClick(popup()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(input(), "谢谢");
    EXPECT_FALSE(listOpen());
    EXPECT_TRUE(editor()->hasFocus()); // the list never took the keyboard
}

// The 常用语 page: what the operator adds is in the file and in the list of
// the input line at once; the lines the program cannot read stay.
TEST_F(CannedWindowTest, PageSavesTheFileAndTheInputLineFollows)
{
    const Controls& c = start();
    CannedRepliesPage& page = *c.cannedRepliesPage;
    auto* notice = page.findChild<QLabel*>(QStringLiteral("cannedNoticeLabel"));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("第 5 行"))) << notice->text().toStdString();
    // Said once in the input line too, until the operator types.
    EXPECT_NE(utf8(c.inputBox->placeholder()).find("第 5 行"), std::string::npos);
    auto fill = [&](const char* code, const QString& chinese, const char* english) {
        page.findChild<QLineEdit*>(QStringLiteral("cannedCodeBox"))->setText(QString::fromUtf8(code));
        page.findChild<QLineEdit*>(QStringLiteral("cannedChineseBox"))->setText(chinese);
        page.findChild<QLineEdit*>(QStringLiteral("cannedEnglishBox"))->setText(QString::fromUtf8(english));
    };
    auto click = [&](const char* name) { page.findChild<QPushButton*>(QString::fromLatin1(name))->click(); };

    // Refused: a line break would end the line in the file; a code used twice.
    fill("multi", QStringLiteral("第一行\n第二行"), "");
    click("cannedAddButton");
    EXPECT_FALSE(notice->text().isEmpty());
    fill("THANKS", QStringLiteral("再次感谢"), "");
    click("cannedAddButton");
    EXPECT_TRUE(notice->text().contains(QStringLiteral("已经用过")));

    fill("bye", QStringLiteral("再见"), "Goodbye.");
    click("cannedAddButton");
    click("cannedUpButton"); // above "ship"
    click("cannedSaveButton");
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("常用语.txt")),
        "# 常用语\n"
        "thanks\t非常感谢您的耐心等待\tThank you for your patience.\n"
        "th2\t谢谢\n"
        "bye\t再见\tGoodbye.\n"
        "no tab here\n"
        "ship\t今天发货\tIt ships today.\n");

    c.tabs->setCurrentIndex(0);
    editor()->setFocus();
    QTest::keyClicks(editor(), QStringLiteral("/by"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("bye")});
    EXPECT_EQ(utf8(c.inputBox->placeholder()), "");
}

TEST_F(CannedWindowTest, PageTranslateFillsTheEnglishForTheOperatorToCheck)
{
    const Controls& c = start();
    CannedRepliesPage& page = *c.cannedRepliesPage;
    page.findChild<QLineEdit*>(QStringLiteral("cannedChineseBox"))->setText(QStringLiteral("稍等"));
    page.findChild<QPushButton*>(QStringLiteral("cannedTranslateButton"))->click();
    auto* english = page.findChild<QLineEdit*>(QStringLiteral("cannedEnglishBox"));
    ASSERT_TRUE(waitUntil([&] { return english->text() == QStringLiteral("[en]稍等"); }));
    // Nothing is saved until the operator says so.
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("常用语.txt")), kFile);
}

// A page 翻译 the service holds and a lookup whose profile does not come
// together filled the two threads sends ran on: the send waited for them.
TEST_F(CannedWindowTest, SendGoesOutWhileAPageTranslationHangs)
{
    const Controls& c = start(false);
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    relay.handle("/user/slow.txt", [gate](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(gate->mutex);
        gate->opened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
        res.status = 404;
    });
    c.accountBox->setText(gbk("slow"));
    c.lookupButton->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const RecordedRequest& r : relay.requests())
            if (r.path == "/user/slow.txt")
                return true;
        return false;
    }));
    translator.hold();
    translator.clearAsks();
    CannedRepliesPage& page = *c.cannedRepliesPage;
    page.findChild<QLineEdit*>(QStringLiteral("cannedChineseBox"))->setText(QStringLiteral("稍等"));
    page.findChild<QPushButton*>(QStringLiteral("cannedTranslateButton"))->click();
    ASSERT_TRUE(translator.waitForAsks(1));

    c.inputBox->setText(gbk("ok"));
    c.sendButton->click();
    // Well inside the engine's own time-out, which would free a thread.
    EXPECT_TRUE(waitUntil([&] { return sends().size() == 1; }, 2500));
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
}

TEST_F(CannedWindowTest, FileReplacedOnDiskIsReadAgain)
{
    start();
    // As an editor saves: a new file renamed over the old one, twice.
    for (const char* code : {"late", "later"}) {
        TempProgramDir::writeNative(
            programDir.file("new.tmp"), std::string(code) + "\t稍后回复您\tI'll get back to you.\n");
        std::filesystem::rename(programDir.file("new.tmp"), programDir.file("常用语.txt"));
        ASSERT_TRUE(waitUntil([&] {
            QTest::keyClicks(editor(), QStringLiteral("/l"));
            const bool found = listOpen() && rows() == QStringList{QString::fromLatin1(code)};
            controls().inputBox->setText(GbkText());
            return found;
        })) << code;
    }
}

// The glossary on the 常用语 page: a line it cannot read is named and kept
// byte for byte when the operator saves, and a term added is in force at
// once, both ways.
TEST_F(CannedWindowTest, GlossaryPageSavesTheFileAndTheTermsHoldAtOnce)
{
    const std::string original = "# 术语表\r\nbad \xFF line\r\n";
    TempProgramDir::writeNative(programDir.file("术语表.txt"), original);
    const Controls& c = start();
    CannedRepliesPage& page = *c.cannedRepliesPage;
    page.build();
    auto* notice = page.findChild<QLabel*>(QStringLiteral("glossaryNoticeLabel"));
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains(QStringLiteral("第 2 行")); }))
        << notice->text().toStdString();
    auto* editor = page.findChild<QPlainTextEdit*>(QStringLiteral("glossaryEditor"));
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(QStringLiteral("小米手环8\tMi Band 8\n"));
    page.findChild<QPushButton*>(QStringLiteral("glossarySaveButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return notice->text().startsWith(QStringLiteral("已保存")); }))
        << notice->text().toStdString();
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("术语表.txt")), original + "小米手环8\tMi Band 8\r\n");

    translator.clearAsks();
    c.inputBox->setText(gbk("小米手环8 坏了"));
    ASSERT_TRUE(waitUntil([&] { return !c.myTranslationBox->text().empty(); }));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "[en]Mi Band 8 坏了");
    for (const FakeTranslator::Ask& ask : translator.asks())
        EXPECT_EQ(ask.second.find("小米手环8"), std::string::npos) << ask.second;
    c.customerOriginalBox->setText(gbk("my Mi Band 8 broke"));
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->text().empty(); }));
    EXPECT_EQ(utf8(c.customerTranslationBox->text()), "[zh-CN]my 小米手环8 broke");
}

// The glossary edited outside the program: each change on disk is read
// again and in force at once (the chain asks anew for a text it answered
// under the old terms); a FIFO or a file too large put in its place is
// refused in words, never waited on, and the terms last read hold; the
// operator's unsaved edits on the page outlive a change on disk.
TEST_F(CannedWindowTest, GlossaryChangedOnDiskIsReadAgain)
{
    namespace fs = std::filesystem;
    const std::string path = programDir.file("术语表.txt");
    // Each put in place as a whole, by a rename, so no read sees half of it.
    const std::string next = programDir.file("next.tmp");
    const auto replaceWith = [&](std::string_view bytes) {
        TempProgramDir::writeNative(next, bytes);
        fs::rename(next, path);
    };
    TempProgramDir::writeNative(path, "小米手环8\tMi Band 8\n");
    const Controls& c = start();
    CannedRepliesPage& page = *c.cannedRepliesPage;
    page.build();
    auto* notice = page.findChild<QLabel*>(QStringLiteral("glossaryNoticeLabel"));
    auto* editor = page.findChild<QPlainTextEdit*>(QStringLiteral("glossaryEditor"));
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains(QStringLiteral("共 1 条")); }))
        << notice->text().toStdString();

    const auto translated = [&](const char* expected) {
        c.inputBox->setText(GbkText());
        c.inputBox->setText(gbk("小米手环8 坏了"));
        return waitUntil([&] { return utf8(c.myTranslationBox->text()) == expected; });
    };
    ASSERT_TRUE(translated("[en]Mi Band 8 坏了")) << utf8(c.myTranslationBox->text());

    // As an editor saves: a new file renamed over the old one.
    replaceWith("# 改过\n小米手环8\tMi Band Eight\n");
    ASSERT_TRUE(waitUntil([&] { return editor->toPlainText().contains(QStringLiteral("Mi Band Eight")); }));
    EXPECT_TRUE(translated("[en]Mi Band Eight 坏了")) << utf8(c.myTranslationBox->text());

    const struct {
        const char* name;
        std::function<void()> make;
        const char* notice;
    } hostile[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(next.c_str(), 0600), 0); }, "不是普通文件"},
        {"too large",
            [&] {
                TempProgramDir::writeNative(next, "小米手环8\tMi Band\n");
                fs::resize_file(next, kGlossaryMaxBytes + 1);
            },
            "超过 1 MB"},
    };
    for (const auto& row : hostile) {
        SCOPED_TRACE(row.name);
        row.make();
        const fs::file_type type = fs::status(next).type();
        fs::rename(next, path);
        ASSERT_TRUE(waitUntil([&] { return notice->text().contains(QString::fromUtf8(row.notice)); }))
            << notice->text().toStdString();
        EXPECT_TRUE(notice->text().contains(QStringLiteral("仍按上次读取的术语"))) << notice->text().toStdString();
        EXPECT_TRUE(editor->isReadOnly());
        EXPECT_TRUE(translated("[en]Mi Band Eight 坏了")) << utf8(c.myTranslationBox->text());
        EXPECT_EQ(fs::status(path).type(), type) << "written over";
    }

    // Back to a file; then a change on disk while the operator is editing.
    replaceWith("小米手环8\tMi Band 8\n");
    ASSERT_TRUE(waitUntil([&] { return !editor->isReadOnly(); }));
    EXPECT_TRUE(translated("[en]Mi Band 8 坏了")) << utf8(c.myTranslationBox->text());
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(QStringLiteral("iPhone 15\n"));
    replaceWith("小米手环8\tMi Band Pro\n");
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains(QStringLiteral("未保存")); }))
        << notice->text().toStdString();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("小米手环8\tMi Band 8\niPhone 15\n"));
    EXPECT_TRUE(translated("[en]Mi Band Pro 坏了")) << utf8(c.myTranslationBox->text());
}

} // namespace
