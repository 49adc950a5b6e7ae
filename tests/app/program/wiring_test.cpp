// The window end to end, in-process, against loopback servers: the
// lookup switches polling on, typing runs the translation chain, Enter
// sends, and a poll tick brings a customer message into the window.

#include "app/controls/period_timer.h"
#include "app/controls/radio_button.h"
#include "app/controls/tab_control.h"
#include "program_fixture.h"

#include <nlohmann/json.hpp>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <string>

using namespace liaison;
using namespace liaison::test;

namespace {

// Points the program's profile lookup and its translation host at one loopback server. Every
// translation then has a known, nestable answer.
class WiringTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // Every translation answers "T(" + text + ")".
        server.handle("/translate_a/single", [](const httplib::Request& req, httplib::Response& res) {
            // The answer is a JSON array nested three deep, whose first inner element is "T(" + q
            // + ")". So "hi" becomes "T(hi)", and translating that back gives "T(T(hi))".
            const std::string q = req.get_param_value("q");
            res.set_content(
                nlohmann::json::array({nlohmann::json::array({nlohmann::json::array({"T(" + q + ")", q})})}).dump(),
                "application/json");
        });
        // The profile's relay line is this server's /relay/, so the account "acct" resolves to
        // /relay/acct/.
        server.respond("/user/acct.txt", profileText(server.baseUrl() + "/relay/"));
        server.respond("/relay/acct/api.asp", "nothing yet");
        // The poll answer carries a "[tobrin]" suffix, but the window shows only "hello", so the
        // program strips it.
        server.respond("/relay/acct/api2.asp", "hello[tobrin]");
        server.respond("/relay/acct/send.asp", "ok");
        writeEndpoints(server.baseUrl());
    }

    void writeEndpoints(const std::string& base)
    {
        // Both the profile base and the translation host point to the same loopback port.
        TempProgramDir::writeNative(programDir.file("endpoints.ini"),
            "profile_base_url=" + base + "/user/\ntranslation_host=127.0.0.1:" + std::to_string(server.port()) + "\n");
    }

    void lookUp(const char* account)
    {
        controls().accountBox->setText(gbk(account));
        controls().lookupButton->click();
        // The lookup runs off the UI thread; the button says when it ended.
        EXPECT_TRUE(waitUntil([&] { return controls().lookupButton->text() == QStringLiteral("检测与绑定"); }));
    }

    // Returns the full targets, query included, of every recorded request to `path`, in the order
    // the server recorded them.
    std::vector<std::string> targetsOf(const std::string& path)
    {
        std::vector<std::string> targets;
        for (const RecordedRequest& r : server.requests())
            if (r.path == path)
                targets.push_back(r.target);
        return targets;
    }

    LoopbackServer server;
};

TEST_F(WiringTest, LookupTypingSendingAndPolling)
{
    startProgram();
    const Controls& c = controls();

    lookUp("acct");
    // A successful lookup switches to page 0, fills the web link from the profile and starts the
    // 3000 ms delay timer. It shows no message.
    EXPECT_EQ(c.tabs->currentIndex(), 0);
    EXPECT_EQ(utf8(c.webLinkBox->text()), server.baseUrl() + "/relay/acct/");
    EXPECT_EQ(c.pollDelayTimer->period(), 3000);
    EXPECT_TRUE(messages.texts.empty());

    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("hi"));
    // Typing triggers a translation of the input and then a back-translation of that result, so
    // both boxes must be filled.
    ASSERT_TRUE(waitUntil([&] { return utf8(c.backTranslationBox->text()) == "T(T(hi))"; }));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "T(hi)");

    c.sendTranslationRadio->click();
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); }));
    const std::vector<std::string> sends = targetsOf("/relay/acct/send.asp");
    ASSERT_EQ(sends.size(), 1u);
    // The key is the translation "T(hi)" with every byte percent-encoded, letters included. Five
    // bytes give %54%28%68%69%29, sent with id=admin.
    EXPECT_EQ(sends[0], "/relay/acct/send.asp?id=admin&key=%54%28%68%69%29");
    EXPECT_TRUE(c.inputBox->text().empty());

    emit c.pollTimer->tick();
    // The poll reads api2.asp's "hello[tobrin]" and shows "hello" as the original and "T(hello)"
    // as its translation. It also appends the message to the chat log.
    ASSERT_TRUE(waitUntil([&] { return utf8(c.customerTranslationBox->text()) == "T(hello)"; }));
    EXPECT_EQ(utf8(c.customerOriginalBox->text()), "hello");
    EXPECT_NE(utf8(c.chatLogBox->text()).find("hello\r\n\r\n"), std::string::npos);

    // What a poll logged is on disk at once, before any shutdown.
    ASSERT_TRUE(waitUntil([&] { return readGbkFileAsUtf8(todayLogName()) == utf8(c.chatLogBox->text()); }));
    ASSERT_TRUE(waitUntil([&] { return !sounds.played().empty(); }));
    EXPECT_EQ(sounds.played()[0], "chat.mp3");
}

TEST_F(WiringTest, SendButtonSendsTheOriginalWhenChosen)
{
    startProgram();
    const Controls& c = controls();
    lookUp("acct");
    c.sendOriginalRadio->click();
    c.inputBox->setText(gbk("ok"));
    c.sendButton->click();
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); }));
    const std::vector<std::string> sends = targetsOf("/relay/acct/send.asp");
    ASSERT_EQ(sends.size(), 1u);
    // Original mode sends the input as typed: "ok" becomes %6F%6B.
    EXPECT_EQ(sends[0], "/relay/acct/send.asp?id=admin&key=%6F%6B");
}

TEST_F(WiringTest, EmptyInputSendsNothingInEitherModeSpacesAreSent)
{
    startProgram();
    const Controls& c = controls();
    lookUp("acct");
    struct Row {
        RadioButton* mode;
        const char* input;
        bool enter; // else the send button
    };
    // The row of spaces comes last: once it has gone, every send before it
    // would have gone too (they run in order on the UI thread).
    const Row rows[] = {
        {c.sendOriginalRadio, "", true},
        {c.sendOriginalRadio, "", false},
        {c.sendTranslationRadio, "", true},
        {c.sendTranslationRadio, "", false},
        {c.sendOriginalRadio, "  ", true},
    };
    for (const Row& row : rows) {
        row.mode->click();
        c.inputBox->setText(gbk(row.input));
        if (row.enter)
            QTest::keyClick(c.inputBox->editor(), Qt::Key_Return);
        else
            c.sendButton->click();
    }
    // Only the spaces row can empty the box through a send, so this wait ends once that send has
    // gone. Exactly one request, "%20%20", shows that the empty inputs sent nothing in either
    // mode.
    ASSERT_TRUE(waitUntil([&] { return c.inputBox->text().empty(); }));
    EXPECT_EQ(targetsOf("/relay/acct/send.asp"), std::vector<std::string>{"/relay/acct/send.asp?id=admin&key=%20%20"});
}

TEST_F(WiringTest, FailedLookupShowsTheFallbackMessage)
{
    startProgram();
    // The server has no profile for "nobody", so the lookup fails and shows the fallback message
    // once.
    lookUp("nobody");
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "连接失败，切换至测试账号");
}

// A relay that never answers must not hold the exit, and what was logged
// is still saved.
TEST_F(WiringTest, ClosesPromptlyWhileAPollHangs)
{
    RawHttpServer silentRelay(RawHttpServer::neverAnswer());
    server.respond("/user/acct.txt", profileText(silentRelay.baseUrl() + "/relay/"));
    startProgram();
    const Controls& c = controls();
    lookUp("acct");
    c.chatLogBox->setText(gbk("before the hang\r\n"));

    emit c.pollTimer->tick();
    // Waiting until the relay holds the request ensures the close happens while the poll is still
    // outstanding.
    ASSERT_TRUE(silentRelay.waitForRequests(1));
    QSignalSpy finished(program.get(), &Program::finished);
    window().close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(readGbkFileAsUtf8(todayLogName()), "before the hang\r\n");
}

} // namespace
