// The translation chains in process: a recorder stands in for the window
// (it runs the chain's handling inside each write of a source pane, as the
// edit boxes do), the test thread plays the UI thread by running the posted
// calls, and a loopback translator answers.

#include "support/fake_translator.h"
#include "support/test_support.h"
#include "text/codepage.h"
#include "translate/translation_panes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <vector>

using namespace liaison;
using namespace std::chrono_literals;
using liaison::test::FakeTranslator;
using liaison::test::LoopbackServer;
using Ask = FakeTranslator::Ask;
using English = TranslationPanes::English;

namespace {

// Posted calls wait here until the test runs them, as a window's event loop.
class UiQueue {
public:
    TranslationPanes::Post poster()
    {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_changed.notify_all();
        };
    }
    // Runs posted calls until `done` holds or the time is up.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait_until(lock, end, [this] { return !m_calls.empty(); }))
                return done();
            auto call = std::move(m_calls.front());
            m_calls.pop_front();
            lock.unlock();
            call();
        }
        return true;
    }
    // Runs what arrives within `period` (to see that nothing else happens).
    void runFor(std::chrono::milliseconds period)
    {
        const auto end = std::chrono::steady_clock::now() + period;
        runUntil([end] { return std::chrono::steady_clock::now() >= end; }, period);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};

class PaneRecorder : public PaneAccess {
public:
    GbkText paneText(Pane pane) override { return m_texts[pane]; }
    void setPaneText(Pane pane, const GbkText& text) override
    {
        m_texts[pane] = text;
        history[pane].push_back(gbkToUtf8(text));
        if (chains)
            chains->sourceChanged(pane);
    }
    void setPaneNotice(Pane pane, const GbkText& notice) override { notices[pane] = gbkToUtf8(notice); }
    void setPaneEngine(Pane pane, const GbkText& engine) override { engines[pane] = gbkToUtf8(engine); }

    std::string utf8(Pane pane) { return gbkToUtf8(m_texts[pane]); }

    TranslationPanes* chains = nullptr;
    std::map<Pane, std::vector<std::string>> history;
    std::map<Pane, std::string> notices;
    std::map<Pane, std::string> engines;

private:
    std::map<Pane, GbkText> m_texts;
};

class TranslationPanesTest : public ::testing::Test {
protected:
    TranslationPanesTest()
    {
        TranslationPanes::Timing timing;
        timing.typed.pause = 100ms;
        timing.typed.retryFirst = timing.written.retryFirst = 60s; // no retries unless a test asks
        chains = std::make_unique<TranslationPanes>(panes, TranslationService{translator.host()}, ui.poster(), timing);
        panes.chains = chains.get();
    }
    ~TranslationPanesTest() override
    {
        panes.chains = nullptr;
        chains.reset();
    }

    void type(Pane pane, const char* utf8) { panes.setPaneText(pane, gbk(utf8)); }
    bool settles(Pane pane, const std::string& expected)
    {
        return ui.runUntil([&] { return panes.utf8(pane) == expected; });
    }

    LoopbackServer server;
    FakeTranslator translator{server};
    UiQueue ui;
    PaneRecorder panes;
    std::unique_ptr<TranslationPanes> chains;
};

TEST_F(TranslationPanesTest, TypingBurstBecomesOneRequestAndItsBackTranslation)
{
    for (const char* text : {"你", "你好", "你好吗"})
        type(Pane::Input, text);
    // Nothing has come back yet: the writes never waited for the service.
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "");
    EXPECT_EQ(chains->englishState(), English::Waiting);

    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN][en]你好吗"));
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "[en]你好吗");
    EXPECT_EQ(translator.asks(), (std::vector<Ask>{{"zh-CN", "你好吗"}, {"en", "[en]你好吗"}}));
    EXPECT_EQ(chains->englishState(), English::Ready);
}

// While a request runs, later changes wait as one; the answer for a text the
// pane no longer holds is never shown.
struct OverlapCase {
    const char* name;
    std::vector<const char*> duringRequest; // input texts written while "a" is asked for
    std::vector<Ask> expectedAsks;
    const char* expectedEnglish;
};

void PrintTo(const OverlapCase& c, std::ostream* os)
{
    *os << c.name;
}

class OverlapTest : public TranslationPanesTest, public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(OverlapTest, LatestTextWins)
{
    const OverlapCase& c = GetParam();
    translator.hold();
    type(Pane::Input, "a");
    ASSERT_TRUE(translator.waitForAsks(1));
    for (const char* text : c.duringRequest)
        type(Pane::Input, text);
    translator.release();

    ASSERT_TRUE(settles(Pane::MyTranslation, c.expectedEnglish));
    ui.runFor(400ms);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), c.expectedEnglish);
    std::vector<Ask> asked;
    for (const Ask& ask : translator.asks())
        if (ask.first == "zh-CN")
            asked.push_back(ask);
    EXPECT_EQ(asked, c.expectedAsks);
    for (const std::string& shown : panes.history[Pane::MyTranslation])
        EXPECT_NE(shown, c.duringRequest.empty() ? "" : "[en]a") << "a stale answer was shown";
    EXPECT_EQ(translator.mostAtOnce(), 1);
}

INSTANTIATE_TEST_SUITE_P(Overlaps, OverlapTest,
    ::testing::Values(OverlapCase{"NothingChanged", {}, {{"zh-CN", "a"}}, "[en]a"},
        OverlapCase{"SeveralChangesAskedAsOne", {"ab", "abc"}, {{"zh-CN", "a"}, {"zh-CN", "abc"}}, "[en]abc"},
        OverlapCase{"InputCleared", {""}, {{"zh-CN", "a"}}, ""},
        OverlapCase{"ClearedThenTypedAgain", {"", "b"}, {{"zh-CN", "a"}, {"zh-CN", "b"}}, "[en]b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranslationPanesTest, CustomerMessageFillsInWhenItsAnswerArrives)
{
    translator.setDelay(200ms);
    type(Pane::CustomerOriginal, "Where is my order?");
    EXPECT_EQ(panes.utf8(Pane::CustomerTranslation), "");
    ASSERT_TRUE(settles(Pane::CustomerTranslation, "[zh-CN]Where is my order?"));
    EXPECT_EQ(panes.notices[Pane::CustomerTranslation], "");
}

// The reply goes out in the conversation's language and comes back from
// it; the next request after a change takes the new one.
TEST_F(TranslationPanesTest, TheReplyIsAskedInTheCustomersLanguage)
{
    chains->setCustomerLanguages("es", "fr");
    type(Pane::Input, "你好");
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN][fr]你好"));
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "[fr]你好");

    chains->setCustomerLanguages({}, {}); // English again
    type(Pane::Input, "谢谢");
    ASSERT_TRUE(settles(Pane::MyTranslation, "[en]谢谢"));
}

// A line sent with the language left to the service comes back with the
// language it named, for the conversation to weigh; a failure names none.
TEST_F(TranslationPanesTest, TheServiceNamesTheLanguageOfALineLeftToIt)
{
    std::vector<std::string> named;
    chains->setCustomerAnsweredHandler([&named](const std::string& language) { named.push_back(language); });
    translator.setDetected("tr");
    chains->setCustomerLanguages(kAnyLanguage, "es");
    type(Pane::CustomerOriginal, "Kargom nerede acaba");
    ASSERT_TRUE(settles(Pane::CustomerTranslation, "[zh-CN]Kargom nerede acaba"));
    EXPECT_EQ(translator.asks().back(), (Ask{"auto", "Kargom nerede acaba"}));
    EXPECT_EQ(named, (std::vector<std::string>{"tr"}));

    translator.setMode(FakeTranslator::Mode::RateLimited);
    type(Pane::CustomerOriginal, "Paket hasarli geldi");
    ASSERT_TRUE(ui.runUntil([&] { return named.size() == 2; }));
    EXPECT_EQ(named.back(), "");
}

struct FailureCase {
    const char* name;
    FakeTranslator::Mode mode;
    const char* noticePart; // UTF-8
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailureTest : public TranslationPanesTest, public ::testing::WithParamInterface<FailureCase> {};

// A failure empties the pane (nothing stale can be sent) and says why beside
// it, never inside it; the next success clears the word.
TEST_P(FailureTest, PaneIsEmptiedAndSaysWhy)
{
    const FailureCase& c = GetParam();
    type(Pane::Input, "好");
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN][en]好"));

    translator.setMode(c.mode);
    type(Pane::Input, "好的");
    ASSERT_TRUE(ui.runUntil([&] { return chains->englishState() == English::Failed; }));
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "");
    EXPECT_EQ(panes.utf8(Pane::BackTranslation), "");
    EXPECT_NE(panes.notices[Pane::MyTranslation].find(c.noticePart), std::string::npos)
        << panes.notices[Pane::MyTranslation];
    EXPECT_NE(gbkToUtf8(chains->englishFailure()).find(c.noticePart), std::string::npos);

    // Enter asks again at once; with the service back the text arrives.
    translator.setMode(FakeTranslator::Mode::Answer);
    chains->hurryEnglish();
    EXPECT_EQ(chains->englishState(), English::Waiting);
    ASSERT_TRUE(settles(Pane::MyTranslation, "[en]好的"));
    EXPECT_EQ(panes.notices[Pane::MyTranslation], "");
    EXPECT_EQ(chains->englishState(), English::Ready);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureTest,
    ::testing::Values(FailureCase{"RateLimited", FakeTranslator::Mode::RateLimited, "限流（HTTP 429）"},
        FailureCase{"CaptchaPage", FakeTranslator::Mode::Captcha, "无法识别的内容"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranslationPanesTest, UnreachableServiceSaysSo)
{
    const int closedPort = liaison::test::unusedLoopbackPort();
    panes.chains = nullptr;
    chains = std::make_unique<TranslationPanes>(
        panes, TranslationService{"127.0.0.1:" + std::to_string(closedPort)}, ui.poster(), TranslationPanes::Timing{});
    panes.chains = chains.get();
    type(Pane::CustomerOriginal, "Hello");
    ASSERT_TRUE(ui.runUntil([&] { return !panes.notices[Pane::CustomerTranslation].empty(); }));
    EXPECT_EQ(panes.notices[Pane::CustomerTranslation], "翻译失败（Google）：无法连接翻译服务，稍后自动重试");
    EXPECT_EQ(panes.utf8(Pane::CustomerTranslation), "");
}

TEST_F(TranslationPanesTest, FailedTranslationIsAskedAgainAfterABackOff)
{
    panes.chains = nullptr;
    TranslationPanes::Timing timing;
    timing.written.retryFirst = 300ms;
    chains = std::make_unique<TranslationPanes>(panes, TranslationService{translator.host()}, ui.poster(), timing);
    panes.chains = chains.get();
    translator.setMode(FakeTranslator::Mode::RateLimited);
    type(Pane::CustomerOriginal, "Hello");
    ASSERT_TRUE(ui.runUntil([&] { return !panes.notices[Pane::CustomerTranslation].empty(); }));

    translator.setMode(FakeTranslator::Mode::Answer);
    ASSERT_TRUE(settles(Pane::CustomerTranslation, "[zh-CN]Hello"));
    EXPECT_EQ(panes.notices[Pane::CustomerTranslation], "");
}

TEST_F(TranslationPanesTest, HandEditOfTheEnglishIsKeptOverALateAnswer)
{
    translator.hold();
    type(Pane::Input, "你好");
    ASSERT_TRUE(translator.waitForAsks(1));
    EXPECT_EQ(chains->englishState(), English::Waiting);

    type(Pane::MyTranslation, "Hi there"); // the operator types the English
    EXPECT_EQ(chains->englishState(), English::Ready);
    translator.release();
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN]Hi there"));
    ui.runFor(300ms);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "Hi there");
}

TEST_F(TranslationPanesTest, EachTranslationNamesItsEngineButAHandEditDoesNot)
{
    type(Pane::Input, "你好");
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN][en]你好"));
    EXPECT_EQ(panes.engines[Pane::MyTranslation], "Google");
    EXPECT_EQ(panes.engines[Pane::BackTranslation], "Google");

    type(Pane::MyTranslation, "Hi there");
    EXPECT_EQ(panes.engines[Pane::MyTranslation], "");
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN]Hi there"));
    EXPECT_EQ(panes.engines[Pane::BackTranslation], "Google");

    type(Pane::Input, "");
    EXPECT_EQ(panes.engines[Pane::MyTranslation], "");
    EXPECT_EQ(panes.engines[Pane::BackTranslation], "");
}

TEST_F(TranslationPanesTest, EmptyAnswerIsReadyButEmpty)
{
    translator.setMode(FakeTranslator::Mode::Empty);
    type(Pane::Input, "嗯");
    ASSERT_TRUE(ui.runUntil([&] { return chains->englishState() == English::Ready; }));
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "");
    EXPECT_EQ(panes.notices[Pane::MyTranslation], "");
}

TEST_F(TranslationPanesTest, ShutdownWhileARequestHangsEndsAtOnce)
{
    translator.setMode(FakeTranslator::Mode::Hang);
    type(Pane::Input, "你");
    type(Pane::CustomerOriginal, "Hello");
    ASSERT_TRUE(translator.waitForAsks(2));

    auto ended = std::async(std::launch::async, [this] {
        panes.chains = nullptr;
        chains.reset();
    });
    // The service would hold these for its whole time-out; the guard is the
    // test's, not a measurement.
    ASSERT_EQ(ended.wait_for(3s), std::future_status::ready);
    ui.runFor(200ms); // whatever was posted finds the chains gone
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "");
}

} // namespace

// An English known beforehand (an approved canned reply) answers the input
// at once, tagged with its source; any other text goes to the engines.
struct LocalCase {
    const char* name;
    std::vector<const char*> typed; // the input, write after write
    const char* english;
    const char* tag;
    std::vector<Ask> asks;
};

void PrintTo(const LocalCase& c, std::ostream* os)
{
    *os << c.name;
}

class LocalTranslationTest : public TranslationPanesTest, public ::testing::WithParamInterface<LocalCase> {
protected:
    void SetUp() override
    {
        chains->addLocalTranslation([](const GbkText& input) -> std::optional<LocalTranslation> {
            if (input == gbk("非常感谢"))
                return LocalTranslation{gbk("Thank you very much."), gbk("常用语")};
            return std::nullopt;
        });
    }
};

TEST_P(LocalTranslationTest, KnownInputIsAnsweredWithoutAnEngine)
{
    const LocalCase& c = GetParam();
    for (const char* text : c.typed)
        type(Pane::Input, text);
    const std::string back = std::string("[zh-CN]") + c.english;
    ASSERT_TRUE(settles(Pane::BackTranslation, back)) << panes.utf8(Pane::BackTranslation);
    ui.runFor(300ms);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), c.english);
    EXPECT_EQ(panes.engines[Pane::MyTranslation], c.tag);
    EXPECT_EQ(panes.engines[Pane::BackTranslation], "Google");
    EXPECT_EQ(chains->englishState(), English::Ready);
    EXPECT_EQ(translator.asks(), c.asks);
}

INSTANTIATE_TEST_SUITE_P(Inputs, LocalTranslationTest,
    ::testing::Values(
        LocalCase{"Known", {"非常感谢"}, "Thank you very much.", "常用语", {{"en", "Thank you very much."}}},
        LocalCase{"EditedAfter", {"非常感谢", "非常感谢！"}, "[en]非常感谢！", "Google",
            {{"en", "Thank you very much."}, {"zh-CN", "非常感谢！"}, {"en", "[en]非常感谢！"}}},
        // Typed up to the known text: the texts on the way are never asked for.
        LocalCase{
            "TypedUpToIt", {"非常", "非常感谢"}, "Thank you very much.", "常用语", {{"en", "Thank you very much."}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalTranslationTest, LateEngineAnswerNeverReplacesIt)
{
    translator.hold();
    type(Pane::Input, "非常感谢"); // asked of the engine before the source knew it
    ASSERT_TRUE(translator.waitForAsks(1));
    chains->addLocalTranslation([](const GbkText&) -> std::optional<LocalTranslation> {
        return LocalTranslation{gbk("Thanks!"), gbk("常用语")};
    });
    type(Pane::Input, "非常感谢");
    translator.release();
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN]Thank you very much."));
    ui.runFor(300ms);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "Thank you very much.");
    EXPECT_EQ(panes.engines[Pane::MyTranslation], "常用语");
}

// An English the program has at hand (the operator's remembered wording)
// fills the pane at once and no engine is asked for it; the back-translation
// runs as for any English, and an answer for the same text that was already
// on its way does not overwrite it.
TEST_F(TranslationPanesTest, LocalAnswerComesFirstAndEnginesTakeOverWhenItHasNone)
{
    chains->addLocalTranslation([](const GbkText& input) -> std::optional<LocalTranslation> {
        if (gbkToUtf8(input) == "你好")
            return LocalTranslation{gbk("Hello, my friend"), gbk("记忆")};
        return std::nullopt;
    });
    translator.hold();
    type(Pane::Input, "你");
    ASSERT_TRUE(translator.waitForAsks(1));
    type(Pane::Input, "你好");
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "Hello, my friend");
    EXPECT_EQ(panes.engines[Pane::MyTranslation], "记忆");
    EXPECT_TRUE(chains->englishIsLocal());
    EXPECT_EQ(gbkToUtf8(chains->englishAsWritten()), "Hello, my friend");
    EXPECT_EQ(chains->englishState(), English::Ready);
    translator.release();
    ASSERT_TRUE(settles(Pane::BackTranslation, "[zh-CN]Hello, my friend"));
    ui.runFor(300ms);
    EXPECT_EQ(panes.utf8(Pane::MyTranslation), "Hello, my friend");
    EXPECT_EQ(translator.asks(), (std::vector<Ask>{{"zh-CN", "你"}, {"en", "Hello, my friend"}}));

    // A hand edit is no longer the remembered English; a change of the
    // input that misses goes to the engines.
    panes.setPaneText(Pane::MyTranslation, gbk("Hello!"));
    EXPECT_FALSE(chains->englishIsLocal());
    EXPECT_EQ(panes.engines[Pane::MyTranslation], "");
    EXPECT_EQ(gbkToUtf8(chains->englishAsWritten()), "Hello, my friend");
    type(Pane::Input, "你好吗");
    EXPECT_EQ(gbkToUtf8(chains->englishAsWritten()), "");
    ASSERT_TRUE(settles(Pane::MyTranslation, "[en]你好吗"));
    EXPECT_FALSE(chains->englishIsLocal());
    EXPECT_EQ(gbkToUtf8(chains->englishAsWritten()), "[en]你好吗");
}
