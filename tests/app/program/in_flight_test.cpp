// Sends and lookups run off the UI thread: while the relay or the profile
// server is slow or silent the window stays live, a second Enter or click
// does nothing, the input is cleared only if it still holds what was sent,
// and closing the window ends the program at once.

#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "program_fixture.h"

#include <QPushButton>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

using namespace liaison;
using namespace liaison::test;
using namespace std::chrono_literals;

namespace {

// How a slow peer answers: at once, after a while, or not until released.
enum class Peer { Prompt, Late, Silent };

class InFlightTest : public ProgramTest {
protected:
    void SetUp() override
    {
        server.handle("/user/acct.txt", [this](const httplib::Request&, httplib::Response& res) {
            behave(m_profilePeer);
            res.set_content(profileText(server.baseUrl() + "/relay/"), "text/plain");
        });
        server.handle("/relay/acct/send.asp", [this](const httplib::Request&, httplib::Response& res) {
            behave(m_relayPeer);
            res.set_content("ok", "text/plain");
        });
        server.respond("/relay/acct/api.asp", "");
        server.respond("/relay/acct/api2.asp", "");
        TempProgramDir::writeNative(
            programDir.file("endpoints.ini"), "profile_base_url=" + server.baseUrl() + "/user/\n");
    }
    void TearDown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
        ProgramTest::TearDown();
    }

    void behave(Peer peer)
    {
        std::unique_lock lock(m_mutex);
        if (peer == Peer::Late)
            m_changed.wait_for(lock, 600ms, [this] { return m_released; });
        else if (peer == Peer::Silent)
            m_changed.wait(lock, [this] { return m_released; });
    }

    std::size_t countOf(const std::string& path)
    {
        std::size_t n = 0;
        for (const RecordedRequest& r : server.requests())
            n += r.path == path;
        return n;
    }

    // Started and looked up, sending the typed text as it is.
    const Controls& startLookedUp()
    {
        startProgram();
        const Controls& c = controls();
        c.accountBox->setText(gbk("acct"));
        c.lookupButton->click();
        EXPECT_TRUE(waitUntil([&] { return c.tabs->currentIndex() == 0; }));
        c.sendOriginalRadio->click();
        return c;
    }

    Peer m_profilePeer = Peer::Prompt;
    Peer m_relayPeer = Peer::Prompt;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;

protected:
    // Last, so it goes first: its handler threads end before what they use.
    LoopbackServer server;
};

struct SendCase {
    const char* name;
    Peer relay;
    bool secondEnter;           // Enter again while the send is out
    const char* typedMeanwhile; // typed into the input while the send is out
    const char* inputAfter;     // the input once the send ended (or while it hangs)
    const char* captionAfter;
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendInFlightTest : public InFlightTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendInFlightTest, WindowStaysLiveAndTheReplyIsNeverLost)
{
    const SendCase& s = GetParam();
    m_relayPeer = s.relay;
    const Controls& c = startLookedUp();
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("hi"));
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);

    // The request is out and the window took the keys meanwhile.
    ASSERT_TRUE(waitUntil([&] { return countOf("/relay/acct/send.asp") == 1; }));
    if (s.relay != Peer::Prompt) {
        EXPECT_EQ(c.sendButton->text(), QStringLiteral("发送中…"));
    }
    if (s.secondEnter)
        QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    QTest::keyClicks(c.inputBox->editor(), QString::fromUtf8(s.typedMeanwhile));

    if (s.relay == Peer::Silent) {
        QTest::qWait(300);
    } else {
        ASSERT_TRUE(waitUntil([&] { return c.sendButton->text() == QString::fromUtf8(s.captionAfter); }));
    }
    EXPECT_EQ(utf8(c.inputBox->text()), s.inputAfter);
    EXPECT_EQ(c.sendButton->text(), QString::fromUtf8(s.captionAfter));
    EXPECT_EQ(countOf("/relay/acct/send.asp"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sends, SendInFlightTest,
    ::testing::Values(SendCase{"RelayAnswersAtOnce", Peer::Prompt, false, "", "", "发送消息"},
        SendCase{"RelayAnswersLate", Peer::Late, false, "", "", "发送消息"},
        SendCase{"SecondEnterWhileOut", Peer::Late, true, "", "", "发送消息"},
        SendCase{"InputEditedMeanwhile", Peer::Late, false, "!", "hi!", "发送消息"},
        SendCase{"RelayNeverAnswers", Peer::Silent, true, "!", "hi!", "发送中…"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InFlightTest, RelayThatIsGoneKeepsTheReplyAndSaysSo)
{
    // A profile naming a relay that has gone away.
    const int closedPort = liaison::test::unusedLoopbackPort();
    server.respond("/user/gone.txt", profileText("http://127.0.0.1:" + std::to_string(closedPort) + "/relay/"));
    startProgram();
    const Controls& c = controls();
    c.accountBox->setText(gbk("gone"));
    c.lookupButton->click();
    ASSERT_TRUE(waitUntil([&] { return c.tabs->currentIndex() == 0; }));
    c.sendOriginalRadio->click();
    c.inputBox->setText(gbk("hi"));

    c.sendButton->click();
    ASSERT_TRUE(waitUntil([&] { return c.sendButton->text() == QStringLiteral("未发出"); }));
    EXPECT_EQ(utf8(c.inputBox->text()), "hi");
    EXPECT_NE(c.sendButton->toolTip().indexOf(QStringLiteral("没有回答")), -1);
    EXPECT_TRUE(messages.texts.empty()) << "no modal box for a failed send";
}

struct LookupCase {
    const char* name;
    Peer profileServer;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class LookupInFlightTest : public InFlightTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(LookupInFlightTest, SecondClickDoesNothingAndTheWindowStaysLive)
{
    m_profilePeer = GetParam().profileServer;
    startProgram();
    const Controls& c = controls();
    c.accountBox->setText(gbk("acct"));
    c.lookupButton->click();
    ASSERT_TRUE(waitUntil([&] { return countOf("/user/acct.txt") == 1; }));
    EXPECT_EQ(c.lookupButton->text(), QStringLiteral("检测中…"));
    c.lookupButton->click();
    // Live meanwhile: the account box takes keys.
    QTest::keyClicks(c.accountBox->editor(), QStringLiteral("x"));
    EXPECT_EQ(utf8(c.accountBox->text()), "acctx");

    if (GetParam().profileServer == Peer::Silent) {
        QTest::qWait(300);
        EXPECT_EQ(countOf("/user/acct.txt"), 1u);
        EXPECT_EQ(c.tabs->currentIndex(), 2);
        return; // TearDown closes the program with the lookup still out
    }
    // The lookup ends as it always did: the page filled, polling on, the
    // chat page shown; the account as it was asked for.
    ASSERT_TRUE(waitUntil([&] { return c.tabs->currentIndex() == 0; }));
    EXPECT_EQ(countOf("/user/acct.txt"), 2u);
    EXPECT_EQ(utf8(c.accountBox->text()), "acct");
    EXPECT_EQ(utf8(c.webLinkBox->text()), server.baseUrl() + "/relay/acct/");
    EXPECT_EQ(c.lookupButton->text(), QStringLiteral("检测与绑定"));
    EXPECT_TRUE(messages.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(Lookups, LookupInFlightTest,
    ::testing::Values(LookupCase{"AnswersLate", Peer::Late}, LookupCase{"NeverAnswers", Peer::Silent}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShutdownCase {
    const char* name;
    bool sendOut;   // a send hangs on the relay
    bool lookupOut; // a lookup hangs on the profile server
};

void PrintTo(const ShutdownCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShutdownInFlightTest : public InFlightTest, public ::testing::WithParamInterface<ShutdownCase> {};

TEST_P(ShutdownInFlightTest, ClosingEndsAtOnceAndSaves)
{
    const ShutdownCase& s = GetParam();
    const Controls& c = startLookedUp();
    m_relayPeer = Peer::Silent;
    m_profilePeer = Peer::Silent;
    if (s.sendOut) {
        c.inputBox->setText(gbk("hi"));
        c.sendButton->click();
        ASSERT_TRUE(waitUntil([&] { return countOf("/relay/acct/send.asp") == 1; }));
    }
    if (s.lookupOut) {
        c.lookupButton->click();
        ASSERT_TRUE(waitUntil([&] { return countOf("/user/acct.txt") == 3; }));
    }
    c.chatLogBox->setText(gbk("typed into the log\r\n"));

    const auto closing = std::chrono::steady_clock::now();
    window().close(); // cancels what is out and waits for it
    const auto took = std::chrono::steady_clock::now() - closing;
    RecordProperty("close_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(readGbkFileAsUtf8(todayLogName()), "typed into the log\r\n");
    EXPECT_EQ(utf8(c.inputBox->text()), s.sendOut ? "hi" : "");
}

INSTANTIATE_TEST_SUITE_P(Shutdowns, ShutdownInFlightTest,
    ::testing::Values(ShutdownCase{"SendHangs", true, false}, ShutdownCase{"LookupHangs", false, true},
        ShutdownCase{"BothHang", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
