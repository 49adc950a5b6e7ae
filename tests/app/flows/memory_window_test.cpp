// The translation memory through the real window against a loopback
// translator and relay: what a send teaches it, the remembered English coming
// back without asking the translator, the list of pairs, forgetting, and the
// file it leaves behind.

#include "account_fixture.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "app/window/customer_language_box.h"
#include "app/window/memory_list.h"
#include "storage/memory_file.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

using namespace liaison;
using namespace liaison::test;
using Ask = FakeTranslator::Ask;

namespace {

// Builds on the account fixture, adding a profile for the account "gone" whose relay address uses
// the port returned by unusedLoopbackPort(); the TeachTest case that looks up "gone" relies on
// that relay giving no answer.
class MemoryWindowTest : public AccountProgramTest {
protected:
    void SetUp() override
    {
        AccountProgramTest::SetUp();
        relay.respond(
            "/user/gone.txt", profileText("http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/relay/"));
    }

    // Order matters here: the lookup must have finished, which the tab returning to index 0 marks,
    // before the send mode is chosen. The mode defaults to sending the translation, and sending
    // the original is what the SentTheOriginal case uses to show that nothing is learnt.
    const Controls& start(const char* account = "acct", bool translation = true)
    {
        startProgram();
        const Controls& c = controls();
        c.accountBox->setText(gbk(account));
        c.lookupButton->click();
        EXPECT_TRUE(waitUntil([&] { return c.tabs->currentIndex() == 0; }));
        (translation ? c.sendTranslationRadio : c.sendOriginalRadio)->click();
        return c;
    }

    // Found by object name on each call, so it is null until the window has built the memory list.
    QTableView* table() { return window().findChild<QTableView*>(QStringLiteral("memoryTable")); }
    // The list of pairs, once the file (read a moment after start) is in.
    bool showsPairs(int count)
    {
        controls().tabs->setCurrentIndex(3); // 常用语, the memory below the replies
        // Succeeds only once the row count equals count exactly, which also covers the memory file
        // still being read just after start.
        return waitUntil([&] { return table()->model()->rowCount() == count; });
    }
    QString status() { return window().findChild<QLabel*>(QStringLiteral("memoryStatusLabel"))->text(); }
    QString heading() { return window().findChild<QLabel*>(QStringLiteral("memoryHeading"))->text(); }
    QString shownChinese(int row) { return table()->model()->index(row, 0).data().toString(); }
    QString shownText(int row) { return table()->model()->index(row, 1).data().toString(); }
    // Reads the engine label over the operator's English; the tests expect "· 记忆" when memory
    // filled the pane and "· Google" when the engine did.
    std::string tag() { return controls().myTranslationEngineLabel->text().toStdString(); }

    // Click into the English pane and add to its end by keys.
    void correctEnglish(const QString& added)
    {
        // The pane gets focus first so the key clicks land there, and Ctrl+End puts the caret at
        // the end of the whole text, so `added` is appended rather than inserted at wherever the
        // caret was.
        QWidget* pane = controls().myTranslationBox->editor();
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(pane, added);
    }

    // Keeps only the translator's asks whose first element is `language`, so asks for "zh-CN" are
    // the back-translations alone.
    std::vector<Ask> asksFor(const std::string& language)
    {
        std::vector<Ask> out;
        for (const Ask& ask : translator.asks())
            if (ask.first == language)
                out.push_back(ask);
        return out;
    }
    // Closing the window and dropping the program come before the read, so the pairs returned are
    // what the program left on disk at shutdown.
    std::vector<MemoryPair> fileAfterClose(const std::string& name = kMemoryFileName)
    {
        window().close();
        program.reset();
        return memoryFile(name);
    }
    std::vector<MemoryPair> memoryFile(const std::string& name)
    {
        const auto pairs = parseMemoryFile(TempProgramDir::readNative(programDir.file(name)));
        // A file the parser rejects becomes one pair named "unreadable". A comparison then fails
        // with a readable value instead of the test dereferencing an empty result.
        return pairs ? *pairs : std::vector<MemoryPair>{{"unreadable", "", 0}};
    }
    // The customer writes `line`; one poll brings it into the window.
    void customerWrites(const std::string& line)
    {
        // The fake relay answers the poll with the line and the "[tobrin]" ending. Emitting tick
        // runs one poll at once instead of waiting for the timer's period.
        relay.respond("/relay/acct/api2.asp", line + "[tobrin]");
        emit controls().pollTimer->tick();
        ASSERT_TRUE(waitUntil([&] { return utf8(controls().customerOriginalBox->text()) == line; }));
    }
    void chooseLanguage(const char* code)
    {
        CustomerLanguageBox* box = controls().customerLanguageBox;
        const int index = box->findData(QString::fromLatin1(code));
        // findData gives -1 when the box does not offer the code, which would make setCurrentIndex
        // clear the choice, so the test stops there.
        ASSERT_GE(index, 0) << code;
        box->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick.
        // Emitting it by hand makes the window react as it would to the operator.
        emit box->activated(index);
    }
};

// Only an English the operator changed and that reached the relay in a
// send of the translation is remembered.
struct TeachCase {
    const char* name;
    const char* account; // "gone": the relay does not answer
    bool sendTranslation;
    const char* added; // typed at the end of the English; "" leaves it
    // The English the pane should show when 你好 is typed a second time; "" means nothing was learnt
    // and the engine answers again.
    const char* remembered;
};

void PrintTo(const TeachCase& c, std::ostream* os)
{
    *os << c.name;
}

class TeachTest : public MemoryWindowTest, public ::testing::WithParamInterface<TeachCase> {};

TEST_P(TeachTest, RemembersOnlyACorrectedEnglishThatWasSent)
{
    const TeachCase& t = GetParam();
    const Controls& c = start(t.account, t.sendTranslation);
    typeChinese(c.inputBox->editor(), QStringLiteral("你好"));
    // The fake translator answers with the language in brackets before the text, so "[en]你好" shows
    // the engine's English is in place before it is corrected.
    ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[en]你好"; }));
    correctEnglish(QString::fromUtf8(t.added));
    // Enter in the English pane sends, and adds no line break to it.
    QTest::keyClick(c.myTranslationBox->editor(), Qt::Key_Return);
    // Either outcome ends the send: the input empties when the relay took it, and the button reads
    // 未发出 when the relay for "gone" did not answer.
    ASSERT_TRUE(
        waitUntil([&] { return c.inputBox->text().empty() || c.sendButton->text() == QStringLiteral("未发出"); }));

    // Emptying the input first makes the second 你好 a fresh input, so the pane is filled anew from
    // memory or the engine.
    c.inputBox->setText(GbkText());
    typeChinese(c.inputBox->editor(), QStringLiteral("你好"));
    if (*t.remembered) {
        EXPECT_EQ(utf8(c.myTranslationBox->text()), t.remembered);
        EXPECT_EQ(tag(), "· 记忆");
        // at(0) throws if nothing was written, so a missing pair fails the test instead of reading
        // past the end.
        EXPECT_EQ(fileAfterClose().at(0).english, t.remembered);
    } else {
        EXPECT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[en]你好"; }));
        EXPECT_EQ(tag(), "· Google");
        EXPECT_EQ(fileAfterClose(), std::vector<MemoryPair>{});
    }
}

// Only Corrected teaches. Unchanged sends the engine's own English, SentTheOriginal sends no
// translation, and RelayDidNotAnswer never reaches the relay.
INSTANTIATE_TEST_SUITE_P(Sends, TeachTest,
    ::testing::Values(TeachCase{"Corrected", "acct", true, " there", "[en]你好 there"},
        TeachCase{"Unchanged", "acct", true, "", ""}, TeachCase{"SentTheOriginal", "acct", false, " there", ""},
        TeachCase{"RelayDidNotAnswer", "gone", true, " there", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryWindowTest, RememberedEnglishComesBackWithoutTheTranslatorAndCanBeForgotten)
{
    TempProgramDir::writeNative(programDir.file(kMemoryFileName),
        formatMemoryFile({{"你好，朋友", "Hi friend (mine)", 1700000000}, {"再见", "Bye", 1700000000}}));
    const Controls& c = start();
    // The pairs must be loaded before typing, or the input would go to the engine.
    ASSERT_TRUE(showsPairs(2));
    c.tabs->setCurrentIndex(0);

    // Half-width comma and a stray space: the same sentence.
    typeChinese(c.inputBox->editor(), QStringLiteral("你好,朋友 "));
    // Checked without waiting: the remembered English is already in the pane when typing ends,
    // with no round trip to the translator.
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "Hi friend (mine)");
    EXPECT_EQ(tag(), "· 记忆");
    EXPECT_TRUE(c.forgetMemoryButton->isVisible());
    ASSERT_TRUE(waitUntil([&] { return utf8(c.backTranslationBox->text()) == "[zh-CN]Hi friend (mine)"; }));
    // Typed in one go: nothing was left for the translator to ask about.
    EXPECT_EQ(asksFor("zh-CN"), std::vector<Ask>{});

    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); }));
    // The relay receives the pane's remembered English, percent-encoded byte by byte.
    EXPECT_EQ(sends().back(), "%48%69%20%66%72%69%65%6E%64%20%28%6D%69%6E%65%29");

    // Forgetting the pair the pane shows hands the input to the engines.
    typeChinese(c.inputBox->editor(), QStringLiteral("再见"));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "Bye");
    c.forgetMemoryButton->click();
    // After forgetting, the same input goes to the engine, whose "[en]" answer replaces the
    // remembered "Bye".
    EXPECT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[en]再见"; }));
    EXPECT_EQ(tag(), "· Google");
    EXPECT_FALSE(c.forgetMemoryButton->isVisible());
    // Only the forgotten pair is gone from the file; the pair used earlier in this test stays.
    const std::vector<MemoryPair> left = fileAfterClose();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].chinese, "你好，朋友");
}

TEST_F(MemoryWindowTest, TheListSearchesEditsDeletesAndMakesACannedReply)
{
    TempProgramDir::writeNative(programDir.file(kMemoryFileName),
        formatMemoryFile(
            {{"发货了", "Shipped", 1700000300}, {"退款", "Refund", 1700000200}, {"稍等", "One moment", 1700000100}}));
    start();
    ASSERT_TRUE(showsPairs(3));
    auto* search = window().findChild<QLineEdit*>(QStringLiteral("memorySearchBox"));
    // Upper-case "REF" still finds "Refund", so the search ignores case and also looks at the
    // English column.
    QTest::keyClicks(search, QStringLiteral("REF"));
    ASSERT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(table()->model()->index(0, 0).data().toString(), QStringLiteral("退款"));

    // Edit the English in place: open its editor, type, Enter.
    table()->setCurrentIndex(table()->model()->index(0, 1));
    table()->edit(table()->currentIndex());
    auto* editor = table()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The whole old English is selected first so the typed text replaces it instead of adding to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Your refund is on its way"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits in a queued call
    EXPECT_EQ(table()->model()->index(0, 1).data().toString(), QStringLiteral("Your refund is on its way"));

    // The pair becomes a canned reply with a code of its own.
    table()->selectRow(0);
    window().findChild<QPushButton*>(QStringLiteral("memoryToCannedButton"))->click();
    const std::string canned = TempProgramDir::readNative(programDir.file("常用语.txt"));
    EXPECT_NE(canned.find("m1"), std::string::npos) << canned;
    EXPECT_NE(canned.find("退款"), std::string::npos) << canned;
    EXPECT_NE(canned.find("Your refund is on its way"), std::string::npos) << canned;

    search->clear();
    ASSERT_EQ(table()->model()->rowCount(), 3);
    // Selecting row 2 is right only because the search has been cleared and all three pairs are
    // shown again.
    table()->selectRow(2); // 稍等, the least recently used
    window().findChild<QPushButton*>(QStringLiteral("memoryDeleteButton"))->click();
    EXPECT_EQ(table()->model()->rowCount(), 2);

    const std::vector<MemoryPair> left = fileAfterClose();
    ASSERT_EQ(left.size(), 2u);
    // The edited English is what the file keeps, not the "Refund" it started with.
    EXPECT_EQ(left[1].chinese, "退款");
    EXPECT_EQ(left[1].english, "Your refund is on its way");
}

// The list shows the pairs of the conversation's language as detection and
// the operator's choice move it, and acts on that language's file alone.
TEST_F(MemoryWindowTest, TheListFollowsTheConversationsLanguageAndActsOnItsFile)
{
    // Kept so the end of the test can check the English file is exactly as written, untouched by
    // the Spanish actions.
    const std::vector<MemoryPair> english{{"你好", "Hello", 1700000000}};
    TempProgramDir::writeNative(programDir.file(kMemoryFileName), formatMemoryFile(english));
    TempProgramDir::writeNative(programDir.file(memoryFileNameFor("es")),
        formatMemoryFile({{"你好", "Hola", 1700000200}, {"谢谢", "Gracias", 1700000100}}));
    start();
    ASSERT_TRUE(showsPairs(1));
    EXPECT_EQ(heading(), QStringLiteral("翻译记忆："));
    EXPECT_EQ(shownText(0), QStringLiteral("Hello"));

    // A Spanish line from the customer makes detection switch the conversation, and with it the
    // list, to the Spanish file.
    customerWrites("Hola, mi pedido todavía no ha llegado a casa");
    controls().tabs->setCurrentIndex(3);
    ASSERT_TRUE(showsPairs(2));
    EXPECT_EQ(heading(), QStringLiteral("翻译记忆（西班牙语）："));
    EXPECT_EQ(shownText(0), QStringLiteral("Hola"));

    // The search, 存为常用语 and 删除 work on the Spanish pairs.
    auto* search = window().findChild<QLineEdit*>(QStringLiteral("memorySearchBox"));
    QTest::keyClicks(search, QStringLiteral("grac"));
    ASSERT_EQ(table()->model()->rowCount(), 1);
    table()->selectRow(0);
    window().findChild<QPushButton*>(QStringLiteral("memoryToCannedButton"))->click();
    const std::string canned = TempProgramDir::readNative(programDir.file("常用语.txt"));
    // The canned reply gets code m1, then the Chinese, an empty field, and the English under its
    // language code "es".
    EXPECT_NE(canned.find("m1\t谢谢\t\tes=Gracias"), std::string::npos) << canned;
    search->clear();
    ASSERT_EQ(table()->model()->rowCount(), 2);
    table()->selectRow(0); // 你好 / Hola
    window().findChild<QPushButton*>(QStringLiteral("memoryDeleteButton"))->click();
    // The Spanish file is polled rather than read once, since the delete does not reach the file
    // within the click.
    ASSERT_TRUE(waitUntil([&] { return memoryFile(memoryFileNameFor("es")).size() == 1; }));
    EXPECT_EQ(memoryFile(memoryFileNameFor("es")).at(0).english, "Gracias");

    // The operator's choice: a language with no pairs yet, then English.
    chooseLanguage("fr");
    EXPECT_TRUE(waitUntil([&] { return heading() == QStringLiteral("翻译记忆（法语）："); }));
    // French has no file, so the list is empty; choosing it must not create one, as the last check
    // shows.
    EXPECT_EQ(table()->model()->rowCount(), 0);
    chooseLanguage("en");
    ASSERT_TRUE(showsPairs(1));
    EXPECT_EQ(heading(), QStringLiteral("翻译记忆："));
    EXPECT_EQ(shownChinese(0), QStringLiteral("你好"));
    EXPECT_EQ(shownText(0), QStringLiteral("Hello"));

    EXPECT_EQ(fileAfterClose(), english);
    EXPECT_EQ(memoryFile(memoryFileNameFor("es")).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(programDir.file(memoryFileNameFor("fr"))));
}

TEST_F(MemoryWindowTest, AnUnreadableFileIsSetAsideSaidAndNeverOverwritten)
{
    // Bytes the memory parser rejects; the test never depends on what they say.
    const std::string garbage = "\xC4\xE3\xBA\xC3\thello\n";
    TempProgramDir::writeNative(programDir.file(kMemoryFileName), garbage);
    const Controls& c = start();
    c.tabs->setCurrentIndex(3);
    // The status label gets text only after the file has been read, so the test waits for it
    // before checking the message.
    ASSERT_TRUE(waitUntil([&] { return !status().isEmpty(); }));
    EXPECT_NE(status().indexOf(QStringLiteral("无法读取")), -1) << status().toStdString();
    EXPECT_EQ(table()->model()->rowCount(), 0);
    c.tabs->setCurrentIndex(0);

    typeChinese(c.inputBox->editor(), QStringLiteral("谢谢"));
    ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[en]谢谢"; }));
    // A corrected English sent from the input box gives the program a new pair to write despite
    // the unreadable file.
    correctEnglish(QStringLiteral("!"));
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); }));

    std::string aside;
    for (const auto& entry : std::filesystem::directory_iterator(programDir.path()))
        if (entry.path().filename().string().rfind(std::string(kMemoryFileName) + ".unreadable-", 0) == 0)
            aside = entry.path().string();
    ASSERT_NE(aside, "");
    const std::vector<MemoryPair> pairs = fileAfterClose();
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].english, "[en]谢谢!");
    // The set-aside copy keeps the original bytes unchanged, while the memory file now holds only
    // the new pair.
    EXPECT_EQ(TempProgramDir::readNative(aside), garbage);
}

} // namespace

namespace {

TEST_F(MemoryWindowTest, TabGoesBetweenTheInputAndTheEnglishPaneTheOnlyPaneThatTakesKeys)
{
    const Controls& c = start();
    QWidget* input = c.inputBox->editor();
    QWidget* english = c.myTranslationBox->editor();
    input->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == input; }));
    // With just two panes taking keys, Tab and Backtab both move to the other one, so the third
    // move from the input still lands on the English pane.
    const struct {
        Qt::Key key;
        QWidget* from;
        QWidget* to;
    } moves[] = {{Qt::Key_Tab, input, english}, {Qt::Key_Tab, english, input}, {Qt::Key_Backtab, input, english}};
    for (const auto& move : moves) {
        QTest::keyClick(move.from, move.key);
        EXPECT_EQ(QApplication::focusWidget(), move.to);
    }
    // The customer's panes and the back-translation are read-only, which is why Tab skips them.
    for (EditBox* pane : {c.customerOriginalBox, c.customerTranslationBox, c.backTranslationBox})
        EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(pane->editor())->isReadOnly());
    EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(english)->isReadOnly());
}

} // namespace
