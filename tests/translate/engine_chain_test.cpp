// The engine chain over real engines against loopback servers: fallback,
// the rests after rate limits, quotas and refused keys (on a clock the test
// moves), the cache, and requests from several threads at once.

#include "support/test_support.h"
#include "text/codepage.h"
#include "translate/deepl_engine.h"
#include "translate/engine_chain.h"
#include "translate/libretranslate_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace liaison;
using liaison::test::RawHttpServer;
using namespace std::chrono_literals;

namespace {

RawHttpServer::Responder json(int status, std::string body, std::string headers = "")
{
    return [=](const std::string&) -> std::optional<std::string> {
        return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
}

const RawHttpServer::Responder kLibreAnswers = json(200, R"({"translatedText":"libre"})");
const RawHttpServer::Responder kDeepLAnswers = json(200, R"({"translations":[{"text":"deepl"}]})");

// First LibreTranslate, then DeepL, each on its own server; time stands
// still until the test moves it.
class EngineChainTest : public ::testing::Test {
protected:
    EngineChainTest()
    {
        std::vector<std::unique_ptr<TranslationEngine>> engines;
        engines.push_back(
            std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{first.baseUrl(), "k", "zh", {}}));
        engines.push_back(std::make_unique<DeepLEngine>(DeepLSettings{"k", second.baseUrl(), {}}));
        chain = std::make_unique<EngineChain>(std::move(engines), 100, [this] { return now; });
    }

    // A new text each time, so the cache never answers.
    TranslationResult ask()
    {
        return chain->translate(
            GbkText("text " + std::to_string(++asked)), TranslationDirection::EnglishToChinese, nullptr);
    }
    // Its translations; the engine's one ask for the server's languages
    // comes before the first.
    std::size_t firstAsks() const
    {
        const std::vector<std::string> heads = first.requests();
        return std::count_if(
            heads.begin(), heads.end(), [](const std::string& head) { return head.rfind("POST /translate ", 0) == 0; });
    }
    std::size_t secondAsks() const { return second.requests().size(); }

    RawHttpServer first{kLibreAnswers};
    RawHttpServer second{kDeepLAnswers};
    std::chrono::steady_clock::time_point now{};
    std::unique_ptr<EngineChain> chain;
    int asked = 0;
};

TEST_F(EngineChainTest, AWorkingFirstEngineIsTheOnlyOneAsked)
{
    for (int i = 0; i < 5; ++i) {
        const TranslationResult result = ask();
        EXPECT_EQ(result.text, "libre"_gbk);
        EXPECT_EQ(result.engine, GbkText("LibreTranslate"));
    }
    EXPECT_EQ(firstAsks(), 5u);
    EXPECT_EQ(secondAsks(), 0u);
}

struct FallbackCase {
    const char* name;
    RawHttpServer::Responder firstAnswer;
    bool rests; // the first engine is left alone by the next request
};

void PrintTo(const FallbackCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineFallbackTest : public EngineChainTest, public ::testing::WithParamInterface<FallbackCase> {};

// Any failure goes on to the next engine at once; only a rate limit, a used
// quota or a refused key make the first engine rest.
TEST_P(EngineFallbackTest, FailureGoesToTheNextEngine)
{
    first.setResponder(GetParam().firstAnswer);
    const TranslationResult result = ask();
    EXPECT_EQ(result.text, "deepl"_gbk);
    EXPECT_EQ(result.engine, GbkText("DeepL"));
    EXPECT_EQ(firstAsks(), 1u);
    EXPECT_EQ(secondAsks(), 1u);

    ask();
    EXPECT_EQ(firstAsks(), GetParam().rests ? 1u : 2u);
    EXPECT_EQ(secondAsks(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Failures, EngineFallbackTest,
    ::testing::Values(FallbackCase{"RateLimited", json(429, R"({"error":"Slowdown"})"), true},
        FallbackCase{"KeyRefused", json(403, R"({"error":"Invalid API key"})"), true},
        FallbackCase{"ServerError", json(500, "oops"), false},
        FallbackCase{"Unrecognised", json(200, "<html>"), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineChainTest, QuotaMakesAnEngineRestToo)
{
    // DeepL first this time: 456 is its used-up quota.
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(std::make_unique<DeepLEngine>(DeepLSettings{"k", second.baseUrl(), {}}));
    engines.push_back(std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{first.baseUrl(), "", "zh", {}}));
    chain = std::make_unique<EngineChain>(std::move(engines), 100, [this] { return now; });
    second.setResponder(json(456, "{}"));
    EXPECT_EQ(ask().engine, GbkText("LibreTranslate"));
    EXPECT_EQ(ask().engine, GbkText("LibreTranslate"));
    EXPECT_EQ(secondAsks(), 1u);
}

struct RestCase {
    const char* name;
    std::string retryAfterHeader;
    std::vector<std::chrono::seconds> rests; // successive rests, each ended by a further refusal
};

void PrintTo(const RestCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineRestTest : public EngineChainTest, public ::testing::WithParamInterface<RestCase> {};

// The first engine keeps refusing: each rest holds until its last second
// and ends a second later, when the engine is asked again.
TEST_P(EngineRestTest, RestsLastAsLongAsTheyShould)
{
    first.setResponder(json(429, "{}", GetParam().retryAfterHeader));
    ask();
    std::size_t expectedFirst = 1;
    for (const std::chrono::seconds rest : GetParam().rests) {
        now += rest - 1s;
        ask();
        EXPECT_EQ(firstAsks(), expectedFirst) << "asked during a rest of " << rest.count() << " s";
        now += 1s;
        ask();
        EXPECT_EQ(firstAsks(), ++expectedFirst) << "not asked after a rest of " << rest.count() << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, EngineRestTest,
    ::testing::Values(RestCase{"DoublingFrom30sTo10min", "", {30s, 60s, 120s, 240s, 480s, 600s, 600s}},
        RestCase{"RetryAfterHonoured", "Retry-After: 120\r\n", {120s, 120s}},
        RestCase{"HugeRetryAfterCapped", "Retry-After: 999999\r\n", {3600s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineChainTest, ARestedEngineIsUsedAgainWhenItAnswers)
{
    first.setResponder(json(429, "{}"));
    ask();
    first.setResponder(kLibreAnswers);
    now += 30s;
    EXPECT_EQ(ask().engine, GbkText("LibreTranslate"));
    // Its translation ended the rest and the doubling: a new refusal rests
    // 30 s again, not 60.
    first.setResponder(json(429, "{}"));
    ask();
    now += 30s;
    ask();
    EXPECT_EQ(firstAsks(), 4u);
}

TEST_F(EngineChainTest, AllFailingGivesTheLastFailure)
{
    first.setResponder(json(429, "{}"));
    second.setResponder(json(503, "{}"));
    const TranslationResult result = ask();
    EXPECT_EQ(result.failure, TranslationFailure::ServiceError);
    EXPECT_EQ(result.status, 503);
    EXPECT_EQ(result.engine, GbkText("DeepL"));
    EXPECT_EQ(result.text, GbkText());
}

// With every engine resting, the one whose rest ends first is asked anyway:
// a lone engine is retried at the panes' own pace, as it always was.
TEST_F(EngineChainTest, WhenAllRestTheSoonestIsAskedAnyway)
{
    first.setResponder(json(429, "{}", "Retry-After: 100\r\n"));
    second.setResponder(json(429, "{}", "Retry-After: 50\r\n"));
    ask();
    second.setResponder(kDeepLAnswers);
    EXPECT_EQ(ask().engine, GbkText("DeepL"));
    EXPECT_EQ(firstAsks(), 1u);
    EXPECT_EQ(secondAsks(), 2u);
}

TEST_F(EngineChainTest, CancelStopsWithoutAskingFurther)
{
    const auto cancel = CancelToken::create();
    cancel->cancel();
    const TranslationResult result = chain->translate("x"_gbk, TranslationDirection::EnglishToChinese, cancel);
    EXPECT_EQ(result.failure, TranslationFailure::Cancelled);
    EXPECT_EQ(firstAsks() + secondAsks(), 0u);
}

TEST_F(EngineChainTest, TranslationsAreCachedFailuresAreNot)
{
    first.setResponder(json(500, "{}"));
    second.setResponder(json(500, "{}"));
    const GbkText text("Where is my order?");
    EXPECT_FALSE(chain->translate(text, TranslationDirection::EnglishToChinese, nullptr).ok());

    first.setResponder(kLibreAnswers);
    EXPECT_EQ(chain->translate(text, TranslationDirection::EnglishToChinese, nullptr).text, "libre"_gbk);
    const TranslationResult again = chain->translate(text, TranslationDirection::EnglishToChinese, nullptr);
    EXPECT_EQ(again.text, "libre"_gbk);
    EXPECT_EQ(again.engine, GbkText("LibreTranslate"));
    EXPECT_EQ(firstAsks(), 2u);

    // The other direction is another translation.
    chain->translate(text, TranslationDirection::ChineseToEnglish, nullptr);
    EXPECT_EQ(firstAsks(), 3u);
}

// A cached translation costs its service nothing: it is used, under its
// engine's name, even while that engine rests.
TEST_F(EngineChainTest, CachedTranslationOutlastsTheRest)
{
    const GbkText text("hi");
    chain->translate(text, TranslationDirection::EnglishToChinese, nullptr);
    first.setResponder(json(429, "{}"));
    ask();
    const TranslationResult result = chain->translate(text, TranslationDirection::EnglishToChinese, nullptr);
    EXPECT_EQ(result.text, "libre"_gbk);
    EXPECT_EQ(result.engine, GbkText("LibreTranslate"));
    EXPECT_EQ(secondAsks(), 1u);
}

TEST_F(EngineChainTest, ThreeWorkersAtOnceNeverMultiplyRequests)
{
    first.setResponder(json(429, "{}"));
    std::atomic<int> translated{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([this, w, &translated] {
            for (int i = 0; i < 10; ++i) {
                const GbkText text("w" + std::to_string(w) + " " + std::to_string(i));
                if (chain->translate(text, TranslationDirection::EnglishToChinese, nullptr).text == "deepl"_gbk)
                    ++translated;
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(translated, 30);
    EXPECT_EQ(secondAsks(), 30u);
    // Only requests already under way when the first refusal came back.
    EXPECT_LE(firstAsks(), 3u);
}

TEST(TranslationCacheTest, DropsTheLeastRecentlyUsed)
{
    TranslationCache cache(2);
    const auto toChinese = TranslationDirection::EnglishToChinese;
    cache.store("a"_gbk, toChinese, 0, "A"_gbk);
    cache.store("b"_gbk, toChinese, 0, "B"_gbk);
    EXPECT_EQ(cache.find("a"_gbk, toChinese, 0), "A"_gbk); // "a" is now the newer
    cache.store("c"_gbk, toChinese, 0, "C"_gbk);
    EXPECT_EQ(cache.find("b"_gbk, toChinese, 0), std::nullopt);
    EXPECT_EQ(cache.find("a"_gbk, toChinese, 0), "A"_gbk);
    EXPECT_EQ(cache.find("c"_gbk, toChinese, 0), "C"_gbk);
    EXPECT_EQ(cache.find("a"_gbk, toChinese, 1), std::nullopt);
    EXPECT_EQ(cache.find("a"_gbk, TranslationDirection::ChineseToEnglish, 0), std::nullopt);
    EXPECT_EQ(cache.size(), 2u);
}

} // namespace
