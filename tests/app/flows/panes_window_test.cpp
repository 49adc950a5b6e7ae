// The translation panes of the real window against a loopback translator and
// relay: the window never waits for the service, a failure is said beside
// the pane and never sent, and a send of the translation sends the
// translation of the whole input as it is at Enter.

#include "account_fixture.h"
#include "app/controls/label.h"
#include "app/controls/radio_button.h"

#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

using namespace liaison;
using namespace liaison::test;
using Mode = FakeTranslator::Mode;

namespace {

class PanesWindowTest : public AccountProgramTest {
protected:
    // Started, account looked up, sending the translation.
    const Controls& startSendingTranslations()
    {
        startProgram();
        const Controls& c = controls();
        c.accountBox->setText(gbk("acct"));
        c.lookupButton->click();
        EXPECT_TRUE(waitUntil([&] { return c.lookupButton->text() == QStringLiteral("检测与绑定"); }));
        c.sendTranslationRadio->click();
        return c;
    }
};

TEST_F(PanesWindowTest, TypingNeverWaitsForTheService)
{
    translator.setDelay(std::chrono::milliseconds(400));
    startProgram();
    const Controls& c = controls();

    typeChinese(c.inputBox->editor(), QStringLiteral("你好"));
    // The keys are in; the answers are not: the window went on meanwhile.
    EXPECT_EQ(utf8(c.inputBox->text()), "你好");
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "");

    ASSERT_TRUE(waitUntil([&] { return utf8(c.backTranslationBox->text()) == "[zh-CN][en]你好"; }));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "[en]你好");
    // Each translated pane names its engine beside its caption.
    EXPECT_EQ(c.myTranslationEngineLabel->text(), QStringLiteral("· Google"));
    EXPECT_EQ(c.backTranslationEngineLabel->text(), QStringLiteral("· Google"));
    EXPECT_EQ(translator.asks(), (std::vector<FakeTranslator::Ask>{{"zh-CN", "你好"}, {"en", "[en]你好"}}));
}

TEST_F(PanesWindowTest, FailureIsSaidBesideThePaneNotInIt)
{
    translator.setMode(Mode::RateLimited);
    startProgram();
    const Controls& c = controls();
    c.customerOriginalBox->setText(gbk("Where is my order?"));
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("ok"));

    ASSERT_TRUE(waitUntil([&] { return !c.myTranslationBox->placeholder().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !c.customerTranslationBox->placeholder().empty(); }));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "");
    EXPECT_EQ(utf8(c.customerTranslationBox->text()), "");
    EXPECT_EQ(
        utf8(c.customerTranslationBox->placeholder()), "翻译失败（Google）：翻译服务限流（HTTP 429），稍后自动重试");
    EXPECT_TRUE(c.customerTranslationEngineLabel->text().isEmpty()); // no engine produced the pane's text
    EXPECT_EQ(utf8(c.customerOriginalBox->text()), "Where is my order?");
}

// The send of the translation, by the state of the translation at Enter.
struct SendCase {
    const char* name;
    Mode mode;
    int delayMs;
    bool handEdit;                          // the English pane is rewritten after the translation
    bool secondEnter;                       // Enter pressed again at once
    std::vector<std::string> expectedSends; // percent-encoded keys
    const char* expectedNotice;             // beside the English pane; "" for none
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendTranslationTest : public PanesWindowTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTranslationTest, SendsWhatTheOperatorSaw)
{
    const SendCase& s = GetParam();
    translator.setMode(s.mode);
    translator.setDelay(std::chrono::milliseconds(s.delayMs));
    const Controls& c = startSendingTranslations();

    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("hi"));
    if (s.handEdit) {
        ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->text()) == "[en]hi"; }));
        c.myTranslationBox->setText(gbk("[en]hi!")); // a write not by the chain, as a hand edit
    }
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    if (s.secondEnter)
        QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);

    const bool sent = !s.expectedSends.empty();
    // Settled: sent and the input cleared, or refused and the reason shown.
    ASSERT_TRUE(waitUntil([&] {
        return sent ? c.inputBox->text().empty() : !c.myTranslationBox->placeholder().empty();
    })) << utf8(c.myTranslationBox->placeholder());
    QTest::qWait(300);
    EXPECT_EQ(sends(), s.expectedSends);
    EXPECT_EQ(utf8(c.inputBox->text()), sent ? "" : "hi");
    EXPECT_EQ(
        utf8(c.myTranslationBox->placeholder()).substr(0, std::string(s.expectedNotice).size()), s.expectedNotice);
    EXPECT_EQ(c.sendButton->text(), QStringLiteral("发送消息"));
}

INSTANTIATE_TEST_SUITE_P(States, SendTranslationTest,
    ::testing::Values(SendCase{"TranslationReady", Mode::Answer, 0, false, false, {"%5B%65%6E%5D%68%69"}, ""},
        SendCase{"TranslationOnItsWay", Mode::Answer, 300, false, false, {"%5B%65%6E%5D%68%69"}, ""},
        SendCase{"SecondEnterWhileWaiting", Mode::Answer, 300, false, true, {"%5B%65%6E%5D%68%69"}, ""},
        SendCase{"HandEditedEnglish", Mode::Answer, 0, true, false, {"%5B%65%6E%5D%68%69%21"}, ""},
        SendCase{"RateLimited", Mode::RateLimited, 0, false, false, {},
            "回复未发送。翻译失败（Google）：翻译服务限流（HTTP 429）"},
        SendCase{"CaptchaPage", Mode::Captcha, 0, false, false, {},
            "回复未发送。翻译失败（Google）：翻译服务返回了无法识别的内容"},
        SendCase{"EmptyTranslation", Mode::Empty, 0, false, false, {}, "回复未发送。翻译结果为空"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanesWindowTest, EnterAfterARefusalSendsOnceTheServiceIsBack)
{
    translator.setMode(Mode::RateLimited);
    const Controls& c = startSendingTranslations();
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("ok"));
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return utf8(c.myTranslationBox->placeholder()).rfind("回复未发送", 0) == 0; }));
    EXPECT_TRUE(sends().empty());

    translator.setMode(Mode::Answer);
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); }));
    EXPECT_EQ(sends(), (std::vector<std::string>{"%5B%65%6E%5D%6F%6B"}));
    EXPECT_EQ(utf8(c.myTranslationBox->placeholder()), "");
}

TEST_F(PanesWindowTest, ClosingWhileTheServiceHangsEndsPromptly)
{
    translator.setMode(Mode::Hang);
    const Controls& c = startSendingTranslations();
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("hi"));
    c.customerOriginalBox->setText(gbk("Hello"));
    ASSERT_TRUE(translator.waitForAsks(2));
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return); // waits for the English

    window().close();
    program.reset(); // joins the translation workers; a hang would stop the test here
    EXPECT_TRUE(sends().empty());
}

} // namespace
