// The customer's language through the real window: a poll brings a line,
// its language is detected before it reaches the panes, the 客户语言 box
// and the panes' tags follow, the choice is stored per account in
// "客户语言.ini", a right-to-left line is shown so without touching the
// log's text, and 固定英语 keeps everything English.

#include "account_fixture.h"
#include "app/controls/label.h"
#include "app/controls/period_timer.h"
#include "app/window/canned_replies_page.h"
#include "app/window/customer_language_box.h"
#include "support/temp_program_dir.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <string>

using namespace liaison;
using namespace liaison::test;

namespace {

constexpr const char* kSpanish = "Hola, mi pedido todavía no ha llegado a casa";
constexpr const char* kArabic = "مرحبا، لم يصل طلبي رقم 12345 بعد، أرجو المساعدة";

class CustomerLanguageWindowTest : public AccountProgramTest {
protected:
    const Controls& startAndLookUp()
    {
        startProgram();
        const Controls& c = controls();
        c.accountBox->setText(gbk("acct"));
        c.lookupButton->click();
        EXPECT_TRUE(waitUntil([&] { return c.lookupButton->text() == QStringLiteral("检测与绑定"); }));
        return c;
    }

    // The customer writes `line`; one poll brings it into the window.
    void customerWrites(const std::string& line)
    {
        relay.respond("/relay/acct/api2.asp", line + "[tobrin]");
        emit controls().pollTimer->tick();
        ASSERT_TRUE(waitUntil([&] { return utf8(controls().customerOriginalBox->text()) == line; }));
    }

    std::string storedLanguages() { return TempProgramDir::readNative(programDir.file("客户语言.ini")); }

    bool asked(const FakeTranslator::Ask& ask)
    {
        const auto asks = translator.asks();
        return std::find(asks.begin(), asks.end(), ask) != asks.end();
    }

    QString automaticEntry() { return controls().customerLanguageBox->itemText(0); }
};

// Where a box draws the character at `position` of a line, once laid out as
// for painting.
qreal drawnX(EditBox* box, int line, int position)
{
    QTextDocument* document = qobject_cast<QPlainTextEdit*>(box->editor())->document();
    const QTextBlock block = document->findBlockByNumber(line);
    document->documentLayout()->blockBoundingRect(block);
    return block.layout()->lineForTextPosition(position).cursorToX(position);
}

// The line's first word (Latin or a number) and its first right-to-left
// letter: a right-to-left paragraph puts the first to the right.
bool readsRightToLeft(EditBox* box, int line)
{
    QTextDocument* document = qobject_cast<QPlainTextEdit*>(box->editor())->document();
    const QString text = document->findBlockByNumber(line).text();
    int firstRtl = 0;
    while (firstRtl < text.size() && text[firstRtl].direction() != QChar::DirAL
        && text[firstRtl].direction() != QChar::DirR)
        ++firstRtl;
    EXPECT_GT(firstRtl, 0) << text.toStdString();
    EXPECT_LT(firstRtl, text.size()) << text.toStdString();
    return drawnX(box, line, 0) > drawnX(box, line, firstRtl);
}

TEST_F(CustomerLanguageWindowTest, SpanishLineSwitchesTheConversationAndIsStored)
{
    // Another account's line stays in the file.
    TempProgramDir::writeNative(programDir.file("客户语言.ini"), "other\tja\tko\r\n");
    const Controls& c = startAndLookUp();
    EXPECT_EQ(automaticEntry(), QStringLiteral("自动（英语）"));

    customerWrites(kSpanish);
    EXPECT_EQ(automaticEntry(), QStringLiteral("自动（西班牙语）"));
    EXPECT_EQ(c.customerLanguageBox->chosen(), "");
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->text().empty(); }));
    EXPECT_EQ(c.customerTranslationEngineLabel->text(), QStringLiteral("· Google · 西班牙语"));
    ASSERT_TRUE(waitUntil([&] { return storedLanguages() == "acct\tes\t\r\nother\tja\tko\r\n"; })) << storedLanguages();

    // The reply goes into Spanish: its panes say so.
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !c.backTranslationBox->text().empty(); }));
    EXPECT_EQ(c.myTranslationEngineLabel->text(), QStringLiteral("· Google · 西班牙语"));
    EXPECT_EQ(c.backTranslationEngineLabel->text(), QStringLiteral("· Google · 西班牙语"));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "[es]ok");
    EXPECT_TRUE(asked({"es", kSpanish}));
    EXPECT_TRUE(asked({"es", "[es]ok"})); // the back-translation, from Spanish

    // A short line keeps Spanish.
    customerWrites("ok 👍");
    EXPECT_EQ(automaticEntry(), QStringLiteral("自动（西班牙语）"));
}

TEST_F(CustomerLanguageWindowTest, OperatorsChoiceSticksPerAccountUntilAutomatic)
{
    const Controls& c = startAndLookUp();
    CustomerLanguageBox* box = c.customerLanguageBox;
    const int french = box->findData(QStringLiteral("fr"));
    ASSERT_GT(french, 0);
    box->setCurrentIndex(french);
    emit box->activated(french);
    EXPECT_EQ(box->chosen(), "fr");
    ASSERT_TRUE(waitUntil([&] { return storedLanguages() == "acct\t\tfr\r\n"; })) << storedLanguages();

    // A Spanish line is noted underneath; the choice stays.
    customerWrites(kSpanish);
    EXPECT_EQ(box->chosen(), "fr");
    EXPECT_EQ(automaticEntry(), QStringLiteral("自动（西班牙语）"));
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->text().empty(); }));
    EXPECT_EQ(c.customerTranslationEngineLabel->text(), QStringLiteral("· Google · 法语"));
    EXPECT_TRUE(asked({"fr", kSpanish}));

    box->setCurrentIndex(0);
    emit box->activated(0);
    ASSERT_TRUE(waitUntil([&] { return storedLanguages() == "acct\tes\t\r\n"; })) << storedLanguages();
}

TEST_F(CustomerLanguageWindowTest, StoredLanguageComesBackAfterARestart)
{
    TempProgramDir::writeNative(programDir.file("客户语言.ini"), "other\tja\t\r\nacct\tes\t\r\n");
    const Controls& c = startAndLookUp();
    ASSERT_TRUE(waitUntil([&] { return automaticEntry() == QStringLiteral("自动（西班牙语）"); }));
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !c.myTranslationBox->text().empty(); }));
    EXPECT_EQ(c.myTranslationEngineLabel->text(), QStringLiteral("· Google · 西班牙语"));
}

TEST_F(CustomerLanguageWindowTest, ArabicLineIsShownRightToLeftLogTextUntouched)
{
    const Controls& c = startAndLookUp();
    customerWrites(kArabic);
    EXPECT_TRUE(c.customerOriginalBox->rightToLeft());
    EXPECT_TRUE(c.myTranslationBox->rightToLeft());
    EXPECT_FALSE(c.inputBox->rightToLeft());
    // The log: the prefix's line stays left-to-right, the message's goes
    // right-to-left, and the text is what the day file holds.
    const int lines = c.chatLogBox->lineCount();
    EXPECT_FALSE(c.chatLogBox->lineIsRightToLeft(lines - 4));
    EXPECT_TRUE(c.chatLogBox->lineIsRightToLeft(lines - 3));
    EXPECT_FALSE(c.chatLogBox->lineIsRightToLeft(lines - 2));
    ASSERT_TRUE(waitUntil([&] { return readGbkFileAsUtf8(todayLogName()) == utf8(c.chatLogBox->text()); }));

    // An English line after it is left-to-right again.
    customerWrites("Thank you so much for your help with my order");
    EXPECT_FALSE(c.chatLogBox->lineIsRightToLeft(c.chatLogBox->lineCount() - 3));
}

// A right-to-left line that starts with a Latin word or a number still reads
// right-to-left, in the log and the customer's pane, its words in order; the
// day file holds the text as it came.
TEST_F(CustomerLanguageWindowTest, RightToLeftLineStartingLatinReadsRightToLeft)
{
    const Controls& c = startAndLookUp();
    customerWrites(kArabic);
    const char* const lines[] = {
        "iPhone 15 لم يصل بعد، أرجو المساعدة في تتبع الطلب من فضلك",
        "12345 Order هو رقم طلبي ولم يصل حتى الآن، أرجو المساعدة",
        "OK شكرا", // too short to tell: the conversation's language
        "Amazon ההזמנה שלי עדיין לא הגיעה, אפשר לבדוק בבקשה את המשלוח",
    };
    for (const char* line : lines) {
        customerWrites(line);
        const int message = c.chatLogBox->lineCount() - 3;
        EXPECT_TRUE(c.chatLogBox->lineIsRightToLeft(message)) << line;
        EXPECT_TRUE(readsRightToLeft(c.chatLogBox, message)) << line;
        EXPECT_TRUE(readsRightToLeft(c.customerOriginalBox, 0)) << line;
    }
    ASSERT_TRUE(waitUntil([&] { return readGbkFileAsUtf8(todayLogName()) == utf8(c.chatLogBox->text()); }));
    // An English line with an Arabic word stays left-to-right.
    customerWrites("Thanks 12345 شكرا is what I wanted to say about the order today");
    EXPECT_FALSE(c.chatLogBox->lineIsRightToLeft(c.chatLogBox->lineCount() - 3));
    EXPECT_FALSE(readsRightToLeft(c.chatLogBox, c.chatLogBox->lineCount() - 3));
}

TEST_F(CustomerLanguageWindowTest, FixedEnglishKeepsEverythingEnglish)
{
    TempProgramDir::writeNative(programDir.file("translation.ini"),
        "engines = google\ngoogle.host = " + translator.host() + "\ncustomer.language = english\n");
    const Controls& c = startAndLookUp();
    EXPECT_FALSE(c.customerLanguageBox->isEnabled());
    customerWrites(kArabic);
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->text().empty(); }));
    EXPECT_EQ(c.customerTranslationEngineLabel->text(), QStringLiteral("· Google"));
    EXPECT_FALSE(c.customerOriginalBox->rightToLeft());
    EXPECT_FALSE(c.chatLogBox->lineIsRightToLeft(c.chatLogBox->lineCount() - 3));
    EXPECT_EQ(translator.asks().back().first, "en");
}

// 固定英语 ticked on the account page takes effect with 保存 and is written.
TEST_F(CustomerLanguageWindowTest, FixedEnglishTickedAndSavedHoldsAtOnce)
{
    const Controls& c = startAndLookUp();
    customerWrites(kSpanish);
    EXPECT_TRUE(c.customerLanguageBox->isEnabled());
    window().findChild<QCheckBox*>(QStringLiteral("customerEnglishOnly"))->setChecked(true);
    window().findChild<QPushButton*>(QStringLiteral("engineSaveButton"))->click();
    EXPECT_FALSE(c.customerLanguageBox->isEnabled());
    EXPECT_EQ(c.myTranslationEngineLabel->text(), QString());
    EXPECT_NE(TempProgramDir::readNative(programDir.file("translation.ini")).find("customer.language = english"),
        std::string::npos);
}

TEST_F(CustomerLanguageWindowTest, CannedReplyGivesItsTextInTheConversationsLanguage)
{
    TempProgramDir::writeNative(programDir.file("客户语言.ini"), "acct\tes\t\r\n");
    TempProgramDir::writeNative(
        programDir.file("常用语.txt"), "hola\t你好\tHello\tes=Hola\nship\t今天发货\tIt ships today.\n");
    const Controls& c = startAndLookUp();
    ASSERT_TRUE(waitUntil([&] { return automaticEntry() == QStringLiteral("自动（西班牙语）"); }));
    QWidget* input = c.inputBox->editor();
    input->setFocus();
    const auto insert = [&](const char* code) {
        c.inputBox->setText(GbkText());
        QTest::keyClicks(input, QString::fromLatin1(code));
        auto* popup = window().findChild<QWidget*>(QStringLiteral("cannedReplyPopup"));
        EXPECT_TRUE(waitUntil([&] { return popup && popup->isVisible(); }));
        QTest::keyClick(input, Qt::Key_Return);
    };

    insert("/hola");
    ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "Hola"; }));
    EXPECT_EQ(c.myTranslationEngineLabel->text(), QStringLiteral("· 常用语 · 西班牙语"));
    EXPECT_FALSE(asked({"zh-CN", "你好"}));

    // No Spanish text: the engines translate it, its English is not used.
    insert("/ship");
    ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[es]今天发货"; }));
}

// The glossary in a Spanish conversation: the term goes out as its fixed
// Spanish, never to the engine, and the customer's Spanish form shows as
// the operator's term.
TEST_F(CustomerLanguageWindowTest, GlossaryTermsTakeTheConversationsLanguage)
{
    TempProgramDir::writeNative(programDir.file("客户语言.ini"), "acct\tes\t\r\n");
    TempProgramDir::writeNative(programDir.file("术语表.txt"), "小米手环8\tMi Band 8\tes=Pulsera Mi 8\n");
    const Controls& c = startAndLookUp();
    ASSERT_TRUE(waitUntil([&] { return automaticEntry() == QStringLiteral("自动（西班牙语）"); }));
    c.cannedRepliesPage->build();
    auto* notice = c.cannedRepliesPage->findChild<QLabel*>(QStringLiteral("glossaryNoticeLabel"));
    ASSERT_TRUE(waitUntil([&] { return notice->text().contains(QStringLiteral("共 1 条")); }));

    c.inputBox->setText(gbk("小米手环8 坏了"));
    ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[es]Pulsera Mi 8 坏了"; }))
        << utf8(c.myTranslationBox->text());
    customerWrites("Hola, mi Pulsera Mi 8 todavía no ha llegado a casa");
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->text().empty(); }));
    EXPECT_NE(utf8(c.customerTranslationBox->text()).find("mi 小米手环8 todavía"), std::string::npos)
        << utf8(c.customerTranslationBox->text());
    for (const FakeTranslator::Ask& ask : translator.asks()) {
        EXPECT_EQ(ask.second.find("小米手环8"), std::string::npos) << ask.second;
        EXPECT_EQ(ask.second.find("Pulsera"), std::string::npos) << ask.second;
    }
}

} // namespace
