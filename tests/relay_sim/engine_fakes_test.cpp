// The translation fakes stand in for real services in the engines' tests and
// for people trying the program: each is checked in its service's request and
// error shapes over plain HTTP, and against the program's own engine class,
// so that a fake and its engine cannot drift apart unnoticed.

#include "engine_fakes.h"
#include "support/simulator_fixture.h"
#include "tests/translate/span_cases.h"
#include "text/codepage.h"
#include "translate/baidu_engine.h"
#include "translate/deepl_engine.h"
#include "translate/engine_chain.h"
#include "translate/engine_languages.h"
#include "translate/google_engine.h"
#include "translate/libretranslate_engine.h"
#include "translate/span_guard.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace liaison::test {
namespace {

using nlohmann::json;
using relaysim::Engine;
using relaysim::EngineKeys;
using relaysim::FaultKind;

// Default-constructed keys: the ones the fake accepts unless a test sets others. A reset puts the
// simulator's DeepL key back to this value.
const EngineKeys kDefaultKeys;

// The default keys but one.
EngineKeys with(std::string EngineKeys::*key, std::string value)
{
    // Starts from the defaults and overwrites only the member named by the pointer, so
    // with(&EngineKeys::deepl, "wrong:fx") differs from the defaults in the DeepL key alone.
    EngineKeys keys;
    keys.*key = std::move(value);
    return keys;
}

std::string pathOf(Engine engine)
{
    // The path each fake serves for its engine; setFault keys faults on it, and failure messages
    // print it.
    switch (engine) {
    case Engine::Google: return "/translate_a/single";
    case Engine::LibreTranslate: return "/translate";
    case Engine::DeepL: return "/v2/translate";
    case Engine::Baidu: return "/api/trans/vip/translate";
    }
    // Reached only for a value outside the four enumerators; the empty path matches no fake.
    return {};
}

// The program's engine, pointed at the simulator and sending `keys`.
std::unique_ptr<TranslationEngine> programEngine(Engine engine, const EngineKeys& keys, std::string chinese = "zh")
{
    // Every engine is aimed at the simulator's loopback port, so no request leaves the machine.
    const std::string base = "http://127.0.0.1:" + std::to_string(simulator().port());
    switch (engine) {
    // The Google engine gets only the base URL and sends no key.
    case Engine::Google: return std::make_unique<GoogleEngine>(TranslationService{base});
    case Engine::LibreTranslate:
        // LibreTranslate also receives the code it should use for Chinese; the cases use both "zh"
        // and "zh-Hans".
        return std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{base, keys.libreTranslate, chinese, {}});
    case Engine::DeepL: return std::make_unique<DeepLEngine>(DeepLSettings{keys.deepl, base, {}});
    case Engine::Baidu: return std::make_unique<BaiduEngine>(BaiduSettings{keys.baiduAppid, keys.baiduKey, base, {}});
    }
    return {};
}

// Builds a Baidu request with a fixed salt. Only q is form-encoded, so from and to must already be
// plain codes. The key enters only through the sign and never appears in the form, so a wrong key
// shows up as a wrong sign, as in BaiduWrongSign.
std::string baiduForm(const std::string& q, const std::string& from, const std::string& to,
    const std::string& appid = kDefaultKeys.baiduAppid, const std::string& key = kDefaultKeys.baiduKey)
{
    // Signed by the engine's own helper, not the fake's.
    return "q=" + formEncode(q) + "&from=" + from + "&to=" + to + "&appid=" + appid
        + "&salt=1435660288&sign=" + baiduSign(appid, q, "1435660288", key);
}

// True when `actual` holds all that `expected` does: an object may have more
// members, arrays match element by element, and a null stands for any value.
bool containsJson(const json& actual, const json& expected)
{
    // A null matches anything, so {"error":null} accepts any answer that has an error member,
    // whatever its message.
    if (expected.is_null())
        return true;
    if (expected.is_object()) {
        if (!actual.is_object())
            return false;
        // Only the expected members are checked; members the answer adds are ignored.
        for (const auto& [name, value] : expected.items()) {
            if (!actual.contains(name) || !containsJson(actual[name], value))
                return false;
        }
        return true;
    }
    if (expected.is_array()) {
        // Arrays must have the same length, so DeepLFormTexts fails if the fake returns one
        // translation too many or too few.
        if (!actual.is_array() || actual.size() != expected.size())
            return false;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (!containsJson(actual[i], expected[i]))
                return false;
        }
        return true;
    }
    // Scalars compare exactly, type included: the string "54001" does not match the number 54001.
    return actual == expected;
}

// --- Each fake over plain HTTP ---

struct ExchangeCase {
    const char* name;
    // True sends a Post with body and contentType; false sends a Get and ignores both.
    bool post;
    std::string target; // path and query
    httplib::Headers headers;
    std::string contentType;
    std::string body;
    int status;
    // Parsed with exceptions enabled, so a typo in a case's JSON throws instead of passing
    // quietly.
    const char* expected; // JSON the answer holds, see containsJson
};

void PrintTo(const ExchangeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The default DeepL key in the service's own header form, for requests that should be authorised.
const httplib::Headers kDeepLKey{{"Authorization", "DeepL-Auth-Key " + kDefaultKeys.deepl}};
const char* const kForm = "application/x-www-form-urlencoded";
const char* const kJson = "application/json";

class FakeExchangeTest : public ::testing::TestWithParam<ExchangeCase> {
protected:
    void SetUp() override { simulator().reset(); }
};

TEST_P(FakeExchangeTest, AnswersInTheServicesShape)
{
    const ExchangeCase& c = GetParam();
    // Raw HTTP from a fresh client, so the fake's shape is checked without any of the program's
    // engines in between.
    httplib::Client client("127.0.0.1", simulator().port());
    const httplib::Result answer
        = c.post ? client.Post(c.target, c.headers, c.body, c.contentType.c_str()) : client.Get(c.target, c.headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // rfind at position 0 tests for a prefix, so a charset after the media type still passes.
    EXPECT_EQ(answer->get_header_value("Content-Type").rfind("application/json", 0), 0u);
    // Parsed without exceptions: a body that is not JSON becomes a discarded value, which fails
    // containsJson instead of aborting the test.
    const json body = json::parse(answer->body, nullptr, false);
    EXPECT_TRUE(containsJson(body, json::parse(c.expected))) << answer->body;
}

// Empty texts must come back as empty translations with status 200. Missing text, an unknown
// language, a bad key or a bad sign get each service's own status and error member; Baidu's are
// error_codes under status 200.
INSTANTIATE_TEST_SUITE_P(Engines, FakeExchangeTest,
    ::testing::Values(ExchangeCase{"GoogleEmptyText", false, "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=",
                          {}, "", "", 200, R"([[["","",null,null,1]],null,"en"])"},
        ExchangeCase{"LibreToChinese", true, "/translate", {}, kJson,
            R"({"q":"Hello!","source":"en","target":"zh","format":"text"})", 200, R"({"translatedText":"你好"})"},
        ExchangeCase{"LibreZhHansToEnglish", true, "/translate", {}, kJson,
            R"({"q":"请稍等。","source":"zh-Hans","target":"en","format":"text"})", 200,
            R"({"translatedText":"Please wait a moment"})"},
        ExchangeCase{"LibreEmptyText", true, "/translate", {}, kJson,
            R"({"q":"","source":"en","target":"zh","format":"text"})", 200, R"({"translatedText":""})"},
        ExchangeCase{"LibreMissingText", true, "/translate", {}, kJson, R"({"source":"en","target":"zh"})", 400,
            R"({"error":null})"},
        ExchangeCase{"LibreUnknownLanguage", true, "/translate", {}, kJson, R"({"q":"hi","source":"en","target":"kw"})",
            400, R"({"error":null})"},
        // One translation per text, in order.
        ExchangeCase{"DeepLFormTexts", true, "/v2/translate", kDeepLKey, kForm,
            "text=Hello&text=thank%20you&source_lang=EN&target_lang=ZH", 200,
            R"({"translations":[{"detected_source_language":"EN","text":"你好"},
                                {"detected_source_language":"EN","text":"谢谢"}]})"},
        ExchangeCase{"DeepLJsonToEnglish", true, "/v2/translate", kDeepLKey, kJson,
            R"({"text":["谢谢"],"target_lang":"EN-US"})", 200,
            R"({"translations":[{"detected_source_language":"ZH","text":"Thank you"}]})"},
        ExchangeCase{"DeepLEmptyText", true, "/v2/translate", kDeepLKey, kForm, "text=&target_lang=ZH-HANS", 200,
            R"({"translations":[{"text":""}]})"},
        ExchangeCase{"DeepLWrongKey", true, "/v2/translate", {{"Authorization", "DeepL-Auth-Key wrong:fx"}}, kForm,
            "text=Hello&target_lang=ZH", 403, R"({"message":null})"},
        ExchangeCase{
            "DeepLNoKey", true, "/v2/translate", {}, kForm, "text=Hello&target_lang=ZH", 403, R"({"message":null})"},
        ExchangeCase{"DeepLUnknownTarget", true, "/v2/translate", kDeepLKey, kForm, "text=Hello&target_lang=VI", 400,
            R"({"message":null})"},
        ExchangeCase{
            "DeepLNoText", true, "/v2/translate", kDeepLKey, kForm, "target_lang=ZH", 400, R"({"message":null})"},
        ExchangeCase{"BaiduQuery", false, "/api/trans/vip/translate?" + baiduForm("hello", "en", "zh"), {}, "", "", 200,
            R"({"from":"en","to":"zh","trans_result":[{"src":"hello","dst":"你好"}]})"},
        // One entry per line; "auto" tells what it found.
        ExchangeCase{"BaiduFormLines", true, "/api/trans/vip/translate", {}, kForm,
            baiduForm("谢谢\n再见", "auto", "en"), 200,
            R"({"from":"zh","to":"en","trans_result":[{"src":"谢谢","dst":"Thank you"},
                                                      {"src":"再见","dst":"Goodbye"}]})"},
        ExchangeCase{"BaiduEmptyText", true, "/api/trans/vip/translate", {}, kForm, baiduForm("", "en", "zh"), 200,
            R"({"trans_result":[{"src":"","dst":""}]})"},
        // Baidu refuses with status 200.
        ExchangeCase{"BaiduWrongSign", true, "/api/trans/vip/translate", {}, kForm,
            baiduForm("hello", "en", "zh", kDefaultKeys.baiduAppid, "another key"), 200,
            R"({"error_code":"54001","error_msg":"Invalid Sign"})"},
        ExchangeCase{"BaiduUnknownAppid", true, "/api/trans/vip/translate", {}, kForm,
            baiduForm("hello", "en", "zh", "20269999999999"), 200, R"({"error_code":"52003"})"},
        ExchangeCase{"BaiduMissingSalt", true, "/api/trans/vip/translate", {}, kForm,
            "q=hello&from=en&to=zh&appid=" + kDefaultKeys.baiduAppid + "&sign=0", 200, R"({"error_code":"54000"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The program's engines against the fakes ---

struct EngineCase {
    const char* name;
    Engine engine;
    // Handed to the simulator in the test body before the engine is built.
    EngineKeys simulatorKeys; // what the fake accepts
    EngineKeys engineKeys;    // what the engine sends
    const char* text;         // UTF-8
    TranslationDirection direction;
    const char* expectedText; // UTF-8
    TranslationFailure expected;
    // Only the LibreTranslate engine reads it; the others ignore it.
    std::string chinese = "zh"; // LibreTranslate's name for it
};

void PrintTo(const EngineCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineAgainstFakeTest : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override { simulator().reset(); }
};

TEST_P(EngineAgainstFakeTest, TranslatesOrIsRefused)
{
    const EngineCase& c = GetParam();
    // Set before the request so the fake judges the engine's keys against these.
    simulator().setEngineKeys(c.simulatorKeys);
    const TranslationResult result
        = programEngine(c.engine, c.engineKeys, c.chinese)->translate(gbk(c.text), c.direction, nullptr);
    EXPECT_EQ(result.failure, c.expected) << describe(result.failure);
    // Every refused case expects "", so a failing engine must not hand back partial text.
    EXPECT_EQ(gbkToUtf8(result.text), c.expectedText);
}

constexpr auto kToChinese = TranslationDirection::EnglishToChinese;
constexpr auto kToEnglish = TranslationDirection::ChineseToEnglish;
constexpr auto kTranslated = TranslationFailure::None;

// Fake and engine keys differ only in the refusal cases. In LibreKeyMissing the fake demands
// "lt-key" and the engine sends none, which must be read as Auth.
INSTANTIATE_TEST_SUITE_P(Engines, EngineAgainstFakeTest,
    ::testing::Values(EngineCase{"GoogleToChinese", Engine::Google, {}, {}, "hello", kToChinese, "你好", kTranslated},
        EngineCase{"GoogleToEnglish", Engine::Google, {}, {}, "谢谢", kToEnglish, "Thank you", kTranslated},
        EngineCase{"LibreToChinese", Engine::LibreTranslate, {}, {}, "hello", kToChinese, "你好", kTranslated},
        EngineCase{"LibreZhHansToEnglish", Engine::LibreTranslate, {}, {}, "谢谢", kToEnglish, "Thank you", kTranslated,
            "zh-Hans"},
        EngineCase{"LibreWithItsKey", Engine::LibreTranslate, with(&EngineKeys::libreTranslate, "lt-key"),
            with(&EngineKeys::libreTranslate, "lt-key"), "hello", kToChinese, "你好", kTranslated},
        EngineCase{"LibreKeyMissing", Engine::LibreTranslate, with(&EngineKeys::libreTranslate, "lt-key"), {}, "hello",
            kToChinese, "", TranslationFailure::Auth},
        EngineCase{"DeepLToChinese", Engine::DeepL, {}, {}, "hello", kToChinese, "你好", kTranslated},
        EngineCase{"DeepLToEnglish", Engine::DeepL, {}, {}, "谢谢", kToEnglish, "Thank you", kTranslated},
        EngineCase{"DeepLWrongKey", Engine::DeepL, {}, with(&EngineKeys::deepl, "wrong:fx"), "hello", kToChinese, "",
            TranslationFailure::Auth},
        EngineCase{"BaiduToChinese", Engine::Baidu, {}, {}, "hello", kToChinese, "你好", kTranslated},
        // CR LF lines go out as "\n" and come back joined with CR LF.
        EngineCase{"BaiduLinesToEnglish", Engine::Baidu, {}, {}, "谢谢\r\n再见", kToEnglish, "Thank you\r\nGoodbye",
            kTranslated},
        EngineCase{"BaiduWrongKey", Engine::Baidu, {}, with(&EngineKeys::baiduKey, "wrong"), "hello", kToChinese, "",
            TranslationFailure::Auth},
        EngineCase{"BaiduUnknownAppid", Engine::Baidu, {}, with(&EngineKeys::baiduAppid, "20269999999999"), "hello",
            kToChinese, "", TranslationFailure::Auth}),
    [](const auto& info) { return std::string(info.param.name); });

// Every language of each engine's table, both ways, is one the service's
// fake knows by that code (the fakes hold each service's documented lists).
TEST(EngineLanguagesAgainstFakes, EveryCodeOfEachTableIsTheServices)
{
    simulator().reset();
    // Binds each engine to its language table by reference; the tables are the ones the engines
    // themselves use.
    struct Table {
        Engine engine;
        const EngineLanguages& languages;
    };
    for (const Table& table : {Table{Engine::DeepL, deeplLanguages()}, Table{Engine::Baidu, baiduLanguages()},
             Table{Engine::LibreTranslate, libreTranslateLanguages()}}) {
        // One engine per table, with the default keys, reused for every language in it.
        const auto engine = programEngine(table.engine, kDefaultKeys);
        for (const std::string& language : table.languages.languages()) {
            for (const TranslationDirection direction : {kToChinese, kToEnglish}) {
                // English text goes out when translating to Chinese and Chinese text when
                // translating to English, each paired with the table's language code.
                const TranslationResult result = engine->translate(
                    gbk(direction == kToChinese ? "hello" : "谢谢"), {direction, language}, nullptr);
                // The message names the engine, the code and an arrow for the direction, so a
                // failure points at a single table entry.
                EXPECT_EQ(result.failure, kTranslated)
                    << table.languages.engine() << " " << language << (direction == kToChinese ? " > zh" : " < zh")
                    << ": " << describe(result.failure);
            }
        }
    }
}

// The fake's /languages is a list the engine reads, naming at least every
// language of the engine's own table.
TEST(EngineLanguagesAgainstFakes, LibreTranslatesListIsOneTheEngineReads)
{
    simulator().reset();
    httplib::Client client("127.0.0.1", simulator().port());
    // Fetched raw once, then read twice, once for each name LibreTranslate may use for Chinese.
    const httplib::Result answer = client.Get("/languages");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    for (const char* chinese : {"zh", "zh-Hans"}) {
        // An empty optional means the engine could not read the served list at all.
        const std::optional<EngineLanguages> served = libreTranslateLanguagesFrom(answer->body, chinese);
        ASSERT_TRUE(served.has_value()) << chinese;
        const std::vector<std::string> both = served->languages();
        for (const std::string& language : libreTranslateLanguages().languages())
            EXPECT_NE(std::find(both.begin(), both.end(), language), both.end()) << chinese << " " << language;
    }
}

struct ServedCase {
    const char* name;
    // A default Fault leaves /languages answering normally.
    relaysim::Fault languages; // what /languages does
    // False means the served list leaves Spanish out, so a Spanish request must come back
    // Unsupported.
    bool spanish;              // Spanish is offered
};

void PrintTo(const ServedCase& c, std::ostream* os)
{
    *os << c.name;
}

class LibreServedLanguagesTest : public ::testing::TestWithParam<ServedCase> {
protected:
    void SetUp() override { simulator().reset(); }
    void TearDown() override { simulator().reset(); } // ends a hung answer
};

// Through the chain: a server with fewer models is taken at its word, one
// that misbehaves leaves the usual table; English goes on either way.
TEST_P(LibreServedLanguagesTest, TheServersWordOrTheUsualTable)
{
    const ServedCase& c = GetParam();
    // Only /languages gets the fault; /translate answers as usual.
    simulator().setFault("/languages", c.languages);
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(programEngine(Engine::LibreTranslate, kDefaultKeys));
    // The chain owns the single engine, so the test sees how the served list reaches the chain's
    // choice of languages.
    EngineChain chain(std::move(engines));
    // English to Chinese must translate whatever /languages did, even when it hung or sent
    // garbage.
    EXPECT_EQ(gbkToUtf8(chain.translate("hello"_gbk, kToChinese, nullptr).text), "你好");
    const TranslationResult spanish = chain.translate("hola"_gbk, {kToChinese, "es"}, nullptr);
    // If Spanish is offered, any result but Unsupported passes; if it is not offered, Unsupported
    // is required.
    EXPECT_EQ(spanish.failure == TranslationFailure::Unsupported, !c.spanish) << describe(spanish.failure);
}

// EnglishOnly is a well-formed list naming just English and Chinese. Malformed is cut off
// mid-array; with it, a 500 or a hang, Spanish is still expected to be offered.
INSTANTIATE_TEST_SUITE_P(Answers, LibreServedLanguagesTest,
    ::testing::Values(ServedCase{"EveryModel", {}, true},
        ServedCase{"EnglishOnly",
            {.kind = FaultKind::Body,
                .body = R"([{"code":"en","name":"English","targets":["zh"]},)"
                        R"({"code":"zh","name":"Chinese","targets":["en"]}])"},
            false},
        ServedCase{"Malformed", {.kind = FaultKind::Body, .body = R"([{"code":"en","targets":["zh")"}, true},
        ServedCase{"Status500", {.kind = FaultKind::Status, .status = 500}, true},
        ServedCase{"Hang", {.kind = FaultKind::Hang}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Faults in each service's shape ---

struct RefusalCase {
    const char* name;
    Engine engine;
    FaultKind kind;
    // Seconds the fake should put in Retry-After; empty means the answer must carry no such
    // header.
    std::optional<int> retryAfter;
    int status;
    const char* expectedJson; // the answer holds it; nullptr: not JSON
    // Searched with find, so "" is found in any body and checks nothing.
    const char* expectedText; // somewhere in the answer
    TranslationFailure expected;
    // Milliseconds before the fake answers; only LibreDelay sets it.
    int delayMs = 0;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class FakeRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    void SetUp() override { simulator().reset(); }
};

// A well-formed request with the default keys, as the program sends it.
httplib::Result askHello(Engine engine)
{
    httplib::Client client("127.0.0.1", simulator().port());
    // Each request uses the default keys and, for Baidu, a valid sign, so any refusal comes from
    // the fault alone.
    switch (engine) {
    case Engine::Google: return client.Get("/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=hello");
    case Engine::LibreTranslate:
        return client.Post("/translate", R"({"q":"hello","source":"en","target":"zh","format":"text"})", kJson);
    case Engine::DeepL: return client.Post("/v2/translate", kDeepLKey, "text=hello&target_lang=ZH", kForm);
    case Engine::Baidu: return client.Post("/api/trans/vip/translate", baiduForm("hello", "en", "zh"), kForm);
    }
    // Reached only for a value outside the enumerators.
    return client.Get("/");
}

TEST_P(FakeRefusalTest, EachServiceRefusesInItsOwnShape)
{
    const RefusalCase& c = GetParam();
    relaysim::Fault fault;
    fault.kind = c.kind;
    fault.status = c.status;
    fault.retryAfter = c.retryAfter;
    fault.delayMs = c.delayMs;
    // Set on the engine's own path, so both the raw request and the engine's request below meet
    // the same fault.
    simulator().setFault(pathOf(c.engine), fault);

    const httplib::Result answer = askHello(c.engine);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    // The header must appear exactly when the case asks for one, carrying the same number of
    // seconds.
    if (c.retryAfter)
        EXPECT_EQ(answer->get_header_value("Retry-After"), std::to_string(*c.retryAfter));
    else
        EXPECT_FALSE(answer->has_header("Retry-After"));
    if (c.expectedJson) {
        EXPECT_TRUE(containsJson(json::parse(answer->body, nullptr, false), json::parse(c.expectedJson)))
            << answer->body;
    }
    EXPECT_NE(answer->body.find(c.expectedText), std::string::npos) << answer->body;

    // What the program's engine makes of it.
    const TranslationResult result = programEngine(c.engine, kDefaultKeys)->translate("hello"_gbk, kToChinese, nullptr);
    // A refusal must be classed by its meaning, not by its status: Baidu's rate limit arrives with
    // status 200 and must still read as RateLimited.
    EXPECT_EQ(result.failure, c.expected) << describe(result.failure);
    // The engine must pass the fake's Retry-After on as seconds, and report none when the fake
    // sent none.
    EXPECT_EQ(result.retryAfter,
        c.retryAfter ? std::optional<std::chrono::seconds>(*c.retryAfter) : std::optional<std::chrono::seconds>());
}

// Text the captcha pages carry; under status 200 each engine must call such a page Unrecognised,
// not a translation.
constexpr const char* kCaptcha = "unusual traffic";

// Shapes differ per service: Google answers with an HTML page, DeepL's quota status is 456, and
// Baidu refuses under status 200 with an error_code. Only the rate-limit cases ask for
// Retry-After.
INSTANTIATE_TEST_SUITE_P(Faults, FakeRefusalTest,
    ::testing::Values(RefusalCase{"GoogleRateLimit", Engine::Google, FaultKind::RateLimit, 30, 429, nullptr, "<html",
                          TranslationFailure::RateLimited},
        RefusalCase{"GoogleQuota", Engine::Google, FaultKind::Quota, {}, 429, nullptr, "<html",
            TranslationFailure::RateLimited},
        // The web interface has no key: a refusal is a service error to it.
        RefusalCase{"GoogleBadKey", Engine::Google, FaultKind::BadKey, {}, 403, nullptr, "<html",
            TranslationFailure::ServiceError},
        RefusalCase{"GoogleCaptcha", Engine::Google, FaultKind::Captcha, {}, 200, nullptr, kCaptcha,
            TranslationFailure::Unrecognised},
        RefusalCase{"LibreRateLimit", Engine::LibreTranslate, FaultKind::RateLimit, 30, 429, R"({"error":null})", "",
            TranslationFailure::RateLimited},
        // LibreTranslate has no quota status; the engine takes it as a rate limit.
        RefusalCase{"LibreQuota", Engine::LibreTranslate, FaultKind::Quota, {}, 429, R"({"error":null})", "used up",
            TranslationFailure::RateLimited},
        RefusalCase{"LibreBadKey", Engine::LibreTranslate, FaultKind::BadKey, {}, 403, R"({"error":"Invalid API key"})",
            "", TranslationFailure::Auth},
        RefusalCase{"LibreCaptcha", Engine::LibreTranslate, FaultKind::Captcha, {}, 200, nullptr, kCaptcha,
            TranslationFailure::Unrecognised},
        RefusalCase{"DeepLRateLimit", Engine::DeepL, FaultKind::RateLimit, 30, 429, R"({"message":null})", "",
            TranslationFailure::RateLimited},
        RefusalCase{"DeepLQuota", Engine::DeepL, FaultKind::Quota, {}, 456, R"({"message":null})", "",
            TranslationFailure::Quota},
        RefusalCase{"DeepLBadKey", Engine::DeepL, FaultKind::BadKey, {}, 403, R"({"message":null})", "",
            TranslationFailure::Auth},
        RefusalCase{"DeepLCaptcha", Engine::DeepL, FaultKind::Captcha, {}, 200, nullptr, kCaptcha,
            TranslationFailure::Unrecognised},
        // Baidu refuses with status 200; a Retry-After asked for still comes.
        RefusalCase{"BaiduRateLimit", Engine::Baidu, FaultKind::RateLimit, 30, 200, R"({"error_code":"54003"})", "",
            TranslationFailure::RateLimited},
        RefusalCase{"BaiduRateLimitNoWait", Engine::Baidu, FaultKind::RateLimit, {}, 200, R"({"error_code":"54003"})",
            "", TranslationFailure::RateLimited},
        RefusalCase{"BaiduQuota", Engine::Baidu, FaultKind::Quota, {}, 200, R"({"error_code":"54004"})", "",
            TranslationFailure::Quota},
        RefusalCase{"BaiduBadKey", Engine::Baidu, FaultKind::BadKey, {}, 200,
            R"({"error_code":"52003","error_msg":"UNAUTHORIZED USER"})", "", TranslationFailure::Auth},
        RefusalCase{"BaiduCaptcha", Engine::Baidu, FaultKind::Captcha, {}, 200, nullptr, kCaptcha,
            TranslationFailure::Unrecognised},
        // The older kinds on a path that takes a body.
        RefusalCase{"DeepLStatus", Engine::DeepL, FaultKind::Status, {}, 503, nullptr, "Error 503",
            TranslationFailure::ServiceError},
        RefusalCase{"LibreDelay", Engine::LibreTranslate, FaultKind::Delay, {}, 200, R"({"translatedText":"你好"})", "",
            TranslationFailure::None, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Placeholders mistreated on demand ---

// Each fake, told to mistreat the placeholders, behind the program's guard:
// every span of every line arrives exactly, or the answer is refused as
// damaged. Losing or doubling one is never let through.
class ManglingTest : public ::testing::TestWithParam<relaysim::Mangling> {
protected:
    void SetUp() override { simulator().reset(); }
};

TEST_P(ManglingTest, EverySpanArrivesExactlyOrTheAnswerIsRefused)
{
    const relaysim::Mangling mangling = GetParam();
    // The mangling holds for every fake until the next reset.
    simulator().setMangling(mangling);
    // One policy is shared by all four guarded engines and by findProtectedSpans below, so the
    // spans checked are the ones the guard protects.
    const auto policy = std::make_shared<const SpanPolicy>();
    for (const Engine engine : {Engine::Google, Engine::LibreTranslate, Engine::DeepL, Engine::Baidu}) {
        // DeepL gets XML-tag placeholders and the others get braces; the checks at the end of the
        // loop look for leftovers of both styles.
        const PlaceholderStyle style = engine == Engine::DeepL ? PlaceholderStyle::XmlTag : PlaceholderStyle::Braces;
        const GuardedEngine guarded(programEngine(engine, kDefaultKeys), policy, style);
        int restored = 0, refused = 0;
        for (const char* line : kSpanLines) {
            const auto direction = TranslationDirection::ChineseToEnglish;
            // Spans are found on the UTF-8 line with the same rules the policy gives the guard for
            // this direction.
            std::vector<ProtectedSpan> spans = findProtectedSpans(line, policy->rulesFor(direction));
            // Longest first, so "MX-300" is not found inside "MX-300S".
            std::sort(spans.begin(), spans.end(),
                [](const auto& x, const auto& y) { return x.restored.size() > y.restored.size(); });
            const TranslationResult result = guarded.translate(utf8ToGbk(line), direction, nullptr);
            // A refusal is allowed only as Damaged; any other failure fails the test.
            if (!result.ok()) {
                EXPECT_EQ(result.failure, TranslationFailure::Damaged) << pathOf(engine) << ": " << line;
                ++refused;
                continue;
            }
            ++restored;
            std::string answer = gbkToUtf8(result.text);
            for (const ProtectedSpan& span : spans) {
                // Erasing each span once it is found means a line holding the same span twice
                // needs two copies in the answer. Longest first keeps "MX-300" from using up part
                // of "MX-300S".
                const std::size_t at = answer.find(span.restored);
                ASSERT_NE(at, std::string::npos) << pathOf(engine) << ": " << line << " lost " << span.restored;
                answer.erase(at, span.restored.size()); // each span once
            }
            // No placeholder of either style may survive into a restored answer.
            EXPECT_EQ(answer.find("{1}"), std::string::npos) << line;
            EXPECT_EQ(answer.find("<x id"), std::string::npos) << line;
        }
        // Drop and Double must be refused on every line. The other manglings may be restored or
        // refused, but with None no line may be refused.
        const bool lossy = mangling == relaysim::Mangling::Drop || mangling == relaysim::Mangling::Double;
        if (lossy) {
            EXPECT_EQ(restored, 0) << pathOf(engine);
        }
        if (mangling == relaysim::Mangling::None) {
            EXPECT_EQ(refused, 0) << pathOf(engine);
        }
    }
}

std::string manglingName(const ::testing::TestParamInfo<relaysim::Mangling>& info)
{
    // Indexed by the enum's integer value, so this list must follow the order of the Mangling
    // enumerators.
    static const char* const names[] = {"None", "Reorder", "Spaces", "FullWidth", "Letters", "Drop", "Double"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManglingTest,
    ::testing::Values(relaysim::Mangling::None, relaysim::Mangling::Reorder, relaysim::Mangling::Spaces,
        relaysim::Mangling::FullWidth, relaysim::Mangling::Letters, relaysim::Mangling::Drop,
        relaysim::Mangling::Double),
    manglingName);

TEST(ManglingControlTest, ChosenOverHttp)
{
    simulator().reset();
    httplib::Client client("127.0.0.1", simulator().port());
    // The mangling can be chosen over HTTP as well as through simulator().
    ASSERT_EQ(client.Post("/control/mangle?kind=drop", "", "text/plain")->status, 200);
    EXPECT_EQ(simulator().mangling(), relaysim::Mangling::Drop);
    // An unknown kind is answered with 400.
    EXPECT_EQ(client.Post("/control/mangle?kind=sideways", "", "text/plain")->status, 400);
    simulator().reset();
    // A reset puts the mangling back to None.
    EXPECT_EQ(simulator().mangling(), relaysim::Mangling::None);
}

// --- The control interface ---

class EngineControlTest : public ::testing::Test {
protected:
    void SetUp() override { simulator().reset(); }
    static httplib::Result post(const std::string& pathAndQuery)
    {
        // A fresh client per call; control requests carry an empty text/plain body and put
        // everything in the query.
        return httplib::Client("127.0.0.1", simulator().port()).Post(pathAndQuery, "", "text/plain");
    }
};

TEST_F(EngineControlTest, KeysAndRefusalsAreSetOverHttpAndResetRestoresTheDefaults)
{
    // %3A is the escaped colon, so the stored DeepL key is "other:fx"; only the keys named in the
    // query change.
    const httplib::Result set = post("/control/engine-keys?deepl=other%3Afx&libretranslate=lt-key");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    // The answer must not repeat a key that was set.
    EXPECT_EQ(set->body.find("lt-key"), std::string::npos); // never echoed
    EXPECT_EQ(simulator().engineKeys().deepl, "other:fx");
    EXPECT_EQ(simulator().engineKeys().libreTranslate, "lt-key");
    EXPECT_EQ(simulator().engineKeys().baiduKey, kDefaultKeys.baiduKey);
    // The engine still sends the default DeepL key, which the fake no longer accepts.
    EXPECT_EQ(programEngine(Engine::DeepL, kDefaultKeys)->translate("hello"_gbk, kToChinese, nullptr).failure,
        TranslationFailure::Auth);
    // An unknown parameter name, or no parameter at all, is answered with 400.
    EXPECT_EQ(post("/control/engine-keys?deepl.key=x")->status, 400);
    EXPECT_EQ(post("/control/engine-keys")->status, 400);

    // The fault control takes a path, a kind and a retry-after in seconds.
    ASSERT_EQ(post("/control/fault?path=/v2/translate&kind=rate-limit&retry-after=7")->status, 200);
    const httplib::Result limited = askHello(Engine::DeepL);
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(limited->get_header_value("Retry-After"), "7");
    // A retry-after that is not a number is answered with 400.
    EXPECT_EQ(post("/control/fault?path=/v2/translate&kind=rate-limit&retry-after=soon")->status, 400);

    // A reset over HTTP restores the default keys, so the DeepL engine with its default key
    // translates again.
    ASSERT_EQ(post("/control/reset")->status, 200);
    EXPECT_EQ(simulator().engineKeys().deepl, kDefaultKeys.deepl);
    EXPECT_EQ(simulator().engineKeys().libreTranslate, "");
    EXPECT_EQ(programEngine(Engine::DeepL, kDefaultKeys)->translate("hello"_gbk, kToChinese, nullptr).text, "你好"_gbk);
}

} // namespace
} // namespace liaison::test
