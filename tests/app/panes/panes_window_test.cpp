// The translation panes of the real window against a loopback translator:
// which requests each change makes, in which order, and what the panes
// show when the service is down.

#include "tests/app/program/program_fixture.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>
#include <vector>

using namespace liaison;
using namespace liaison::test;

namespace {

// What the translator was asked: source language and decoded text.
using Ask = std::pair<std::string, std::string>;

// Chinese arrives from the input method, one committed character at a time.
void typeChinese(QWidget* editor, const QString& text)
{
    // Each character goes out as its own commit event, so the input box sees one text change per
    // character. For "你好" that is two changes, and so two rounds of requests.
    for (const QChar ch : text) {
        QInputMethodEvent commit;
        commit.setCommitString(QString(ch));
        QCoreApplication::sendEvent(editor, &commit);
    }
}

// The loopback server answers every translation by putting the target language in brackets before
// the text. It records the source language and text of each request, so a test can compare the
// exact sequence of requests the window made, in order.
class PanesWindowTest : public ProgramTest {
protected:
    // The handler is installed and the endpoints file is written before any test calls
    // startProgram, so the program starts out pointed at this server's port.
    void SetUp() override
    {
        // Every translation answers "[<target language>]" + the text.
        server.handle("/translate_a/single", [this](const httplib::Request& req, httplib::Response& res) {
            // This runs on the server's thread, so the record is appended under the mutex that
            // asks() and clearAsks() also take.
            const std::string q = req.get_param_value("q");
            {
                std::lock_guard lock(m_mutex);
                m_asks.emplace_back(req.get_param_value("sl"), q);
            }
            using nlohmann::json;
            // Each sentence is [translation, original]. For example, tl=en and q=你 gives
            // ["[en]你","你"]. The answer wraps the sentences in a list, then null, then "en".
            const json sentence = json::array({"[" + req.get_param_value("tl") + "]" + q, q});
            const json answer = json::array({json::array({sentence}), nullptr, "en"});
            res.set_content(answer.dump(), "application/json");
        });
        useTranslationHost("127.0.0.1:" + std::to_string(server.port()));
    }

    void useTranslationHost(const std::string& host)
    {
        // Replaces the whole endpoints.ini with a single translation_host line. Every test here
        // calls it before startProgram.
        TempProgramDir::writeNative(programDir.file("endpoints.ini"), "translation_host=" + host + "\n");
    }

    // Returns a copy taken under the lock, so the test can compare it while the server thread may
    // still be appending.
    std::vector<Ask> asks()
    {
        std::lock_guard lock(m_mutex);
        return m_asks;
    }
    void clearAsks()
    {
        std::lock_guard lock(m_mutex);
        m_asks.clear();
    }

    // Maps a role name to the window's pane. An unknown name records a test failure and falls back
    // to the input box, so the caller never gets a null pointer.
    EditBox* box(const char* role)
    {
        const Controls& c = controls();
        const std::pair<const char*, EditBox*> boxes[] = {
            {"inputBox", c.inputBox},
            {"customerOriginalBox", c.customerOriginalBox},
            {"customerTranslationBox", c.customerTranslationBox},
            {"myTranslationBox", c.myTranslationBox},
            {"backTranslationBox", c.backTranslationBox},
        };
        for (const auto& [name, edit] : boxes)
            if (std::string_view(name) == role)
                return edit;
        ADD_FAILURE() << "no box " << role;
        return c.inputBox;
    }

    LoopbackServer server;

private:
    std::mutex m_mutex;
    std::vector<Ask> m_asks;
};

TEST_F(PanesWindowTest, TypingTwoCharactersMakesFourRequestsInOrder)
{
    startProgram();
    const Controls& c = controls();
    // Cleared after start, so requests made while the window opens are not counted.
    clearAsks();

    typeChinese(c.inputBox->editor(), QStringLiteral("你好"));

    // Per character, the Chinese input is sent with source zh-CN and answers "[en]你". That answer
    // lands in my-translation pane, which then sends it with source en. Each pair completes before
    // the next character arrives.
    EXPECT_EQ(asks(), (std::vector<Ask>{{"zh-CN", "你"}, {"en", "[en]你"}, {"zh-CN", "你好"}, {"en", "[en]你好"}}));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "[en]你好");
    // The back-translation translates my translation: "[en]你好" sent with tl=zh-CN comes back as
    // "[zh-CN][en]你好".
    EXPECT_EQ(utf8(c.backTranslationBox->text()), "[zh-CN][en]你好");
}

TEST_F(PanesWindowTest, ClearingTheInputByHandMakesTwoRequestsFirstEmpty)
{
    startProgram();
    const Controls& c = controls();
    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("a"));
    clearAsks();

    // Deleting the only character leaves an empty input, and that is still translated. The empty
    // text gives "[en]", whose back-translation is "[zh-CN][en]".
    QTest::keyClick(c.inputBox->editor(), Qt::Key_Backspace);

    EXPECT_EQ(asks(), (std::vector<Ask>{{"zh-CN", ""}, {"en", "[en]"}}));
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "[en]");
    EXPECT_EQ(utf8(c.backTranslationBox->text()), "[zh-CN][en]");
}

// One setText on the pane named by role, with the text as given.
struct Write {
    const char* box;
    const char* text;
};

struct WriteCase {
    const char* name;
    std::vector<Write> writes;
    std::vector<Ask> expectedAsks;
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

// Runs each WriteCase on the full fixture, so every write reaches the real window.
class PaneWritesTest : public PanesWindowTest, public ::testing::WithParamInterface<WriteCase> {};

// Writes by the program itself (the poll, sending), each with its one
// notification, equal texts included.
TEST_P(PaneWritesTest, EachWriteOfASourcePaneIsTranslated)
{
    const WriteCase& w = GetParam();
    startProgram();
    clearAsks();
    for (const Write& write : w.writes)
        box(write.box)->setText(gbk(write.text));
    EXPECT_EQ(asks(), w.expectedAsks);
}

// An equal text written twice is still asked twice. A customer message is asked once with source
// en and gets no back-translation. The target panes ask nothing.
INSTANTIATE_TEST_SUITE_P(
    Writes, PaneWritesTest,
    ::testing::Values(
        WriteCase{"SameCustomerMessageTwice",
                  {{"customerOriginalBox", "Hello"}, {"customerOriginalBox", "Hello"}},
                  {{"en", "Hello"}, {"en", "Hello"}}},
        WriteCase{"InputClearedBySending", {{"inputBox", "好"}, {"inputBox", ""}},
                  {{"zh-CN", "好"}, {"en", "[en]好"}, {"zh-CN", ""}, {"en", "[en]"}}},
        WriteCase{"MyTranslationWrittenDirectly", {{"myTranslationBox", "a & b"}}, {{"en", "a & b"}}},
        WriteCase{"TargetPanesMakeNoRequest",
                  {{"customerTranslationBox", "x"}, {"backTranslationBox", "y"}},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanesWindowTest, ServiceDownLeavesTheTargetPanesEmpty)
{
    // A 503 with an HTML body replaces the fixture's handler for this test only.
    server.handle("/translate_a/single", [](const httplib::Request&, httplib::Response& res) {
        res.status = 503;
        res.set_content("<html>unavailable</html>", "text/html");
    });
    startProgram();
    const Controls& c = controls();
    // The panes are pre-filled, so the checks show that a failure clears earlier text rather than
    // merely leaving the panes blank.
    c.customerTranslationBox->setText(gbk("earlier translation"));
    c.backTranslationBox->setText(gbk("earlier back-translation"));

    typeChinese(c.inputBox->editor(), QStringLiteral("你"));
    c.customerOriginalBox->setText(gbk("Where is my order?"));

    // The source panes keep what was typed or written; only the target panes are emptied.
    EXPECT_EQ(utf8(c.inputBox->text()), "你");
    EXPECT_EQ(utf8(c.myTranslationBox->text()), "");
    EXPECT_EQ(utf8(c.backTranslationBox->text()), "");
    EXPECT_EQ(utf8(c.customerOriginalBox->text()), "Where is my order?");
    EXPECT_EQ(utf8(c.customerTranslationBox->text()), "");
}

TEST_F(PanesWindowTest, UnreachableServiceLeavesTheTargetPanesEmpty)
{
    // A port that was just given back: nothing listens there.
    int closedPort = 0;
    {
        // The server is destroyed at the end of this block, which frees its port, and nothing
        // listens there afterwards.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    useTranslationHost("127.0.0.1:" + std::to_string(closedPort));
    startProgram();
    const Controls& c = controls();

    QTest::keyClicks(c.inputBox->editor(), QStringLiteral("a"));
    c.customerOriginalBox->setText(gbk("Hello"));

    EXPECT_EQ(utf8(c.myTranslationBox->text()), "");
    EXPECT_EQ(utf8(c.backTranslationBox->text()), "");
    EXPECT_EQ(utf8(c.customerTranslationBox->text()), "");
    // The fixture's server is still running but receives nothing, because the endpoints file now
    // names the closed port.
    EXPECT_TRUE(asks().empty());
}

} // namespace
