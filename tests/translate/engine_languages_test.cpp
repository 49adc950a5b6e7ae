// Requests in the customer's language: each engine's codes on the wire,
// what it makes of the language the service names, and the chain passing
// over engines that lack a language.

#include "net/cancel_token.h"
#include "support/temp_program_dir.h"
#include "support/test_support.h"
#include "text/codepage.h"
#include "text/diagnostic_log.h"
#include "text/file_ops.h"
#include "translate/baidu_engine.h"
#include "translate/deepl_engine.h"
#include "translate/engine_chain.h"
#include "translate/engine_kinds.h"
#include "translate/google_engine.h"
#include "translate/libretranslate_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

using namespace liaison;
using liaison::test::RawHttpServer;

namespace {

// Every answer is a 200 with a JSON content type; the lambda captures body by value, so the body
// outlives this call.
RawHttpServer::Responder json(std::string body)
{
    return [=](const std::string&) -> std::optional<std::string> {
        return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size())
            + "\r\n\r\n" + body;
    };
}

// Request line of a recorded head: everything before the first CRLF, or the whole head when it has
// none.
std::string requestLine(const std::string& head)
{
    return head.substr(0, head.find("\r\n"));
}

using MakeEngine = std::function<std::unique_ptr<TranslationEngine>(const std::string& baseUrl)>;

// Factories that build one engine of each kind against a loopback server's base URL, so one table
// of cases covers all four.
const MakeEngine kGoogle = [](const std::string& base) {
    return std::make_unique<GoogleEngine>(TranslationService{base, {}});
};
const MakeEngine kDeepL = [](const std::string& base) {
    return std::make_unique<DeepLEngine>(DeepLSettings{"k", base, {}});
};
const MakeEngine kBaidu = [](const std::string& base) {
    return std::make_unique<BaiduEngine>(BaiduSettings{"app", "secret", base, {}}, [] { return std::string("7"); });
};
const MakeEngine kLibre = [](const std::string& base) {
    return std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{base, {}, "zh", {}});
};

// One request through one engine. The route is a direction plus the customer's language, and
// expectedWire is a piece the request must contain. expectedDetected is the program's code for the
// language the answer names, or "" when the answer names none.
struct RouteCase {
    const char* name;
    MakeEngine make;
    TranslationRoute route;
    const char* text;
    std::string expectedWire; // in the request line (Google) or the body
    std::string answer;
    const char* expectedText;
    const char* expectedDetected;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(EngineRouteTest, SendsTheEnginesCodesAndReadsWhatItDetected)
{
    const RouteCase& c = GetParam();
    RawHttpServer server(json(c.answer));
    // A fresh engine and server per case, so the only request recorded belongs to this
    // translation.
    const TranslationResult result = c.make(server.baseUrl())->translate(gbk(c.text), c.route, nullptr);
    EXPECT_EQ(result.failure, TranslationFailure::None) << describe(result.failure);
    EXPECT_EQ(gbkToUtf8(result.text), c.expectedText);
    EXPECT_EQ(result.detectedLanguage, c.expectedDetected);
    // Exactly one request: no retry and no separate ask for the engine's languages.
    ASSERT_EQ(server.requests().size(), 1u);
    // Head and body are searched together, because Google carries its codes in the query and the
    // other engines carry them in the body.
    const std::string wire = server.requests()[0] + server.bodies()[0];
    EXPECT_NE(wire.find(c.expectedWire), std::string::npos) << wire;
}

// kIn goes from the customer's language into Chinese and kOut from Chinese into it; a bare
// direction also stands for a route.
const TranslationDirection kIn = TranslationDirection::EnglishToChinese;
const TranslationDirection kOut = TranslationDirection::ChineseToEnglish;

// Hebrew is iw on Google and Chinese is zh-CN. An answer naming another language than the one
// asked is reported as named, so Spanish asked gives pt. kAnyLanguage becomes sl=auto on Google
// and from=auto on Baidu, and drops source_lang on DeepL. DeepL's Portuguese target is PT-BR
// unless pt-PT is asked. Baidu spells Korean kor and Vietnamese vie. LibreTranslate names no
// language, so detected stays empty.
INSTANTIATE_TEST_SUITE_P(Engines, EngineRouteTest,
    ::testing::Values(RouteCase{"GoogleSpanish", kGoogle, {kIn, "es"}, "hola",
                          "GET /translate_a/single?client=gtx&sl=es&tl=zh-CN&dt=t&q=%68%6F%6C%61 HTTP/1.0",
                          R"([[["你好","hola",null,null,10]],null,"es"])", "你好", "es"},
        RouteCase{"GoogleHebrewIsIw", kGoogle, {kOut, "he"}, "你好",
            "&sl=zh-CN&tl=iw&dt=t&q=", R"([[["שלום","你好",null,null,10]],null,"zh-CN"])", "שלום", "zh"},
        RouteCase{"GoogleNamesAnotherLanguage", kGoogle, {kIn, "es"}, "bom dia", "&sl=es&tl=zh-CN",
            R"([[["早上好","bom dia",null,null,10]],null,"pt"])", "早上好", "pt"},
        RouteCase{"GoogleDetects", kGoogle, {kIn, kAnyLanguage}, "ciao", "&sl=auto&tl=zh-CN&",
            R"([[["你好","ciao",null,null,10]],null,"it"])", "你好", "it"},
        RouteCase{"DeepLDetectsWithNoSourceNamed", kDeepL, {kIn, kAnyLanguage}, "ciao",
            "text=ciao&target_lang=ZH&tag_handling",
            R"({"translations":[{"detected_source_language":"IT","text":"你好"}]})", "你好", "it"},
        RouteCase{"BaiduDetects", kBaidu, {kIn, kAnyLanguage}, "ciao", "&from=auto&to=zh&",
            R"({"from":"it","to":"zh","trans_result":[{"src":"ciao","dst":"你好"}]})", "你好", "it"},
        RouteCase{"DeepLJapanese", kDeepL, {kIn, "ja"}, "はい", "&source_lang=JA&target_lang=ZH&",
            R"({"translations":[{"detected_source_language":"JA","text":"是"}]})", "是", "ja"},
        RouteCase{"DeepLPortugueseTargetIsBrazilian", kDeepL, {kOut, "pt"}, "你好",
            "&source_lang=ZH&target_lang=PT-BR&", R"({"translations":[{"text":"Olá"}]})", "Olá", ""},
        RouteCase{"DeepLEuropeanPortugueseOnRequest", kDeepL, {kOut, "pt-PT"}, "你好",
            "&source_lang=ZH&target_lang=PT-PT&", R"({"translations":[{"text":"Olá"}]})", "Olá", ""},
        RouteCase{"BaiduKorean", kBaidu, {kIn, "ko"}, "네", "&from=kor&to=zh&",
            R"({"from":"kor","to":"zh","trans_result":[{"src":"네","dst":"是"}]})", "是", "ko"},
        RouteCase{"BaiduVietnameseTarget", kBaidu, {kOut, "vi"}, "你好", "&from=zh&to=vie&",
            R"({"from":"zh","to":"vie","trans_result":[{"src":"你好","dst":"Xin chào"}]})", "Xin chào", "zh"},
        RouteCase{"LibreArabic", kLibre, {kOut, "ar"}, "你好", R"("source":"zh","target":"ar")",
            R"({"translatedText":"مرحبا"})", "مرحبا", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The codes each table holds for the languages customers write most, as
// each service documents them.
TEST(EngineLanguageTables, EachServicesOwnCodes)
{
    // table refers to a table returned by the functions below, and value_or turns a missing code
    // into "" for the comparison.
    struct Row {
        const EngineLanguages& table;
        const char* language;
        const char* source; // "" when not offered
        const char* target;
    };
    // English on DeepL is EN as a source but EN-US as a target; Baidu lacks Hebrew, DeepL lacks
    // Vietnamese and Thai, and LibreTranslate spells Norwegian nb.
    const Row rows[] = {
        {googleLanguages(), "en", "en", "en"},
        {googleLanguages(), "he", "iw", "iw"},
        {googleLanguages(), "pt-BR", "pt", "pt"},
        {deeplLanguages(), "en", "EN", "EN-US"},
        {deeplLanguages(), "pt", "PT", "PT-BR"},
        {deeplLanguages(), "vi", "", ""},
        {deeplLanguages(), "th", "", ""},
        {baiduLanguages(), "ja", "jp", "jp"},
        {baiduLanguages(), "ko", "kor", "kor"},
        {baiduLanguages(), "fr", "fra", "fra"},
        {baiduLanguages(), "es", "spa", "spa"},
        {baiduLanguages(), "ar", "ara", "ara"},
        {baiduLanguages(), "vi", "vie", "vie"},
        {baiduLanguages(), "he", "", ""},
        {libreTranslateLanguages(), "fa", "fa", "fa"},
        {libreTranslateLanguages(), "no", "nb", "nb"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.table.sourceCode(row.language).value_or(""), row.source)
            << row.table.engine() << " " << row.language;
        EXPECT_EQ(row.table.targetCode(row.language).value_or(""), row.target)
            << row.table.engine() << " " << row.language;
    }
    // What a service answers is read back in the program's codes; an echoed
    // "auto" names no language.
    EXPECT_EQ(baiduLanguages().languageOf("kor"), "ko");
    // languageOf reads a service's code back into the program's: kor gives ko and PT gives pt.
    EXPECT_EQ(deeplLanguages().languageOf("PT"), "pt");
    EXPECT_EQ(baiduLanguages().languageOf("auto"), "");
    // Every engine row names its table, and every table offers English.
    for (const EngineKind& kind : engineKinds()) {
        // Each engine kind carries a function that returns its table; a null one ends the test
        // here, before it could be called.
        ASSERT_NE(kind.languages, nullptr) << kind.id;
        // offers takes a route, and every table must carry Chinese into English.
        EXPECT_TRUE(kind.languages().offers({kOut, "en"})) << kind.id;
    }
}

TEST(EngineLanguageTables, AnEngineLackingTheLanguageSendsNothing)
{
    RawHttpServer server(json(R"({"translations":[{"text":"x"}]})"));
    // DeepL has no Vietnamese, so the engine refuses before connecting: the result is Unsupported
    // and the server records nothing.
    const TranslationResult result = kDeepL(server.baseUrl())->translate("xin chào"_gbk, {kIn, "vi"}, nullptr);
    EXPECT_EQ(result.failure, TranslationFailure::Unsupported);
    EXPECT_TRUE(server.requests().empty());
}

using EngineChainLanguages = liaison::test::TempProgramDirTest;

// DeepL first, Baidu second: Vietnamese goes to Baidu alone, Hebrew to
// neither, and the pane says so in words; the log names the engine and the
// language once.
TEST_F(EngineChainLanguages, PassesOverEnginesLackingTheLanguage)
{
    // The log goes to a file in the temporary program directory instead of stderr, so the test can
    // read it back at the end.
    diag::setEchoToStderr(false);
    diag::openFile("liaison.log");
    RawHttpServer deepl(json(R"({"translations":[{"text":"deepl"}]})"));
    RawHttpServer baidu(json(R"({"from":"vie","to":"zh","trans_result":[{"src":"a","dst":"baidu"}]})"));
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(kDeepL(deepl.baseUrl()));
    engines.push_back(kBaidu(baidu.baseUrl()));
    EngineChain chain(std::move(engines));

    // Both Vietnamese lines pass over DeepL to Baidu, and DeepL sees no request at all.
    EXPECT_EQ(chain.translate("xin chào"_gbk, {kIn, "vi"}, nullptr).text, "baidu"_gbk);
    EXPECT_EQ(chain.translate("cảm ơn"_gbk, {kIn, "vi"}, nullptr).text, "baidu"_gbk);
    EXPECT_TRUE(deepl.requests().empty());
    // A bare direction means English, which DeepL offers, so the first engine answers.
    EXPECT_EQ(chain.translate("hello"_gbk, kIn, nullptr).text, "deepl"_gbk);

    // Neither engine offers Hebrew: the result is Unsupported, and failureNotice turns it into the
    // pane's message.
    const TranslationResult hebrew = chain.translate("שלום"_gbk, {kIn, "he"}, nullptr);
    EXPECT_EQ(hebrew.failure, TranslationFailure::Unsupported);
    EXPECT_EQ(failureNotice(hebrew),
        gbk("翻译失败：已配置的翻译服务都不支持希伯来语，请在“我的账户”页的翻译服务中添加支持它的引擎，或选择其他客户语"
            "言"));
    // Only the two Vietnamese lines reached Baidu; the Hebrew line went to neither engine.
    EXPECT_EQ(baidu.requests().size(), 2u);

    diag::closeFile();
    diag::setEchoToStderr(true);
    const std::string log = readWholeFile(GbkText("liaison.log"));
    // Each engine's gap is logged with its name, the language and the direction.
    EXPECT_NE(log.find("DeepL: no Vietnamese to Chinese"), std::string::npos) << log;
    // The next check compares the first and last positions of the phrase, which are equal only
    // when it appears once.
    EXPECT_NE(log.find("Baidu: no Hebrew to Chinese"), std::string::npos) << log;
    // Once per engine and route, not once per message.
    EXPECT_EQ(log.find("no Vietnamese"), log.rfind("no Vietnamese"));
}

// A LibreTranslate server's answer to /languages as its table: a language
// is offered toward Chinese when the server translates it into Chinese, and
// from Chinese when Chinese's targets name it.
TEST(LibreTranslateServedLanguages, ReadsThePairsAroundChinese)
{
    // zh-Hans translates into en, ka and nb, so these are targets; en, nb and zh-Hant translate
    // into zh-Hans, so these are sources; ja reaches only English.
    const char* const served = R"([
        {"code":"zh-Hans","name":"Chinese","targets":["en","ka","nb"]},
        {"code":"en","name":"English","targets":["zh-Hans","ka"]},
        {"code":"ka","name":"Georgian","targets":["en"]},
        {"code":"nb","name":"Norwegian","targets":["zh-Hans"]},
        {"code":"ja","name":"Japanese","targets":["en"]},
        {"code":"zh-Hant","name":"Chinese, traditional","targets":["zh-Hans"]}])";
    // The second argument is the server's own code for Chinese, around which the pairs are read.
    const std::optional<EngineLanguages> table = libreTranslateLanguagesFrom(served, "zh-Hans");
    ASSERT_TRUE(table.has_value());
    // Worked rows: ka is a target only, no maps to nb both ways, ja and es are absent, auto stays
    // a source for detection, and Chinese in either script is neither.
    const struct {
        const char* language;
        const char* source; // "" when not offered
        const char* target;
    } rows[] = {{"en", "en", "en"}, {"ka", "", "ka"}, {"no", "nb", "nb"}, {"ja", "", ""}, {"es", "", ""},
        {"auto", "auto", ""}, {"zh-Hans", "", ""}, {"zh-Hant", "", ""}};
    for (const auto& row : rows) {
        EXPECT_EQ(table->sourceCode(row.language).value_or(""), row.source) << row.language;
        EXPECT_EQ(table->targetCode(row.language).value_or(""), row.target) << row.language;
    }
    // Both nb and no are listed, as the expected vector shows.
    EXPECT_EQ(table->languages(), (std::vector<std::string>{"en", "nb", "no"}));
    // A copy keeps its codes when the first is gone.
    std::optional<EngineLanguages> copy = table;
    const std::optional<EngineLanguages> fresh = libreTranslateLanguagesFrom(served, "zh-Hans");
    // Copy-assigning from a fresh table must leave copy answering on its own.
    copy = *fresh;
    EXPECT_EQ(copy->sourceCode("en").value_or(""), "en");

    // Anything but that shape keeps the usual table.
    for (const char* answer : {"", "not json", "{}", "[]", R"({"error":"x"})", R"([{"code":"en"}])",
             R"([{"code":1,"targets":[]}])", R"([{"code":"en","targets":"zh"}])", R"([{"code":"en","targets":[1]}])",
             R"([{"code":"","targets":[]}])", R"([{"code":"en","targets":["zh"]},"zh"])", R"([{"code":"en","tar)"})
        EXPECT_FALSE(libreTranslateLanguagesFrom(answer, "zh").has_value()) << answer;
}

// How the server answers /languages.
struct ServedCase {
    // Responder for GET /languages only; translations are answered separately.
    const char* name;
    RawHttpServer::Responder languages;
    // When true, the server's table decides the routes; when false, the usual table does.
    bool served;         // its table is used
    // Text the log must contain; an empty one means nothing particular is looked for.
    const char* logSays; // "" when nothing is logged
};

void PrintTo(const ServedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Chinese reaches English and Georgian, and both reach Chinese: Georgian is offered both ways and
// Spanish not at all, unlike the usual table, which refuses Georgian and sends Spanish.
constexpr const char* kGeorgianServer = R"([{"code":"zh","name":"Chinese","targets":["en","ka"]},
    {"code":"en","name":"English","targets":["zh"]},{"code":"ka","name":"Georgian","targets":["zh"]}])";

class LibreServedLanguagesTest : public liaison::test::TempProgramDirTest,
                                 public ::testing::WithParamInterface<ServedCase> {};

// Through the chain, the road every pane's request takes: /languages is asked
// once, before the first translation in a language other than English; the
// answer decides those routes, and a server that cannot say keeps the usual
// table. English asks nothing new and its request is the same whatever the
// answer.
TEST_P(LibreServedLanguagesTest, TheServersLanguagesDecideItsRoutes)
{
    const ServedCase& c = GetParam();
    diag::setEchoToStderr(false);
    diag::openFile("liaison.log");
    // Only GET /languages takes the case's responder; every translation gets the same Chinese
    // answer.
    RawHttpServer server([&c](const std::string& head) -> std::optional<std::string> {
        if (head.rfind("GET /languages HTTP/", 0) == 0)
            return c.languages(head);
        return RawHttpServer::response(200, R"({"translatedText":"你好"})");
    });
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(
        std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{server.baseUrl(), "lt-secret", "zh", {}}));
    EngineChain chain(std::move(engines));

    // English goes first and asks nothing about languages, so heads[0] is its translation.
    EXPECT_EQ(chain.translate("hello"_gbk, kIn, nullptr).text, "你好"_gbk);
    // Georgian needs the table, so /languages is asked here; Spanish then follows that answer
    // without a second ask.
    const TranslationResult georgian = chain.translate("გამარჯობა"_gbk, {kIn, "ka"}, nullptr);
    const TranslationResult spanish = chain.translate("hola amigo"_gbk, {kIn, "es"}, nullptr);
    EXPECT_EQ(georgian.ok(), c.served);
    EXPECT_EQ(spanish.ok(), !c.served);
    // Whichever table applies, the language it lacks comes back Unsupported and is never sent.
    EXPECT_EQ((c.served ? spanish : georgian).failure, TranslationFailure::Unsupported);

    std::vector<std::string> heads = server.requests();
    std::vector<std::string> bodies = server.bodies();
    // Three requests in every case: the English translation, one /languages, and the translation
    // of the language the table offered.
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(requestLine(heads[0]), "POST /translate HTTP/1.0");
    // The English body, key included, stays the same whatever the server says about its languages.
    EXPECT_EQ(bodies[0], R"({"api_key":"lt-secret","format":"text","q":"hello","source":"en","target":"zh"})");
    EXPECT_EQ(requestLine(heads[1]), "GET /languages HTTP/1.0");
    EXPECT_EQ(requestLine(heads[2]), "POST /translate HTTP/1.0");
    EXPECT_NE(bodies[2].find(c.served ? R"("source":"ka")" : R"("source":"es")"), std::string::npos) << bodies[2];

    diag::closeFile();
    diag::setEchoToStderr(true);
    const std::string log = readWholeFile(GbkText("liaison.log"));
    if (*c.logSays)
        EXPECT_NE(log.find(c.logSays), std::string::npos) << log;
    // The key must never reach the log, not even when a /languages failure is logged.
    EXPECT_EQ(log.find("lt-secret"), std::string::npos) << log;
}

// Hang never answers, so the ask ends by timing out; Malformed and Status500 answer, but their
// answers are refused.
INSTANTIATE_TEST_SUITE_P(Answers, LibreServedLanguagesTest,
    ::testing::Values(ServedCase{"Served", json(kGeorgianServer), true, "the server's languages are used: 2"},
        ServedCase{"Malformed", json(R"([{"code":"zh","targets":["en")"), false, "not a list of languages"},
        ServedCase{"Status500", RawHttpServer::answer(500, "{\"error\":\"boom\"}"), false, "status 500"},
        ServedCase{"Hang", RawHttpServer::neverAnswer(), false, "timed out"}),
    [](const auto& info) { return std::string(info.param.name); });

// While one worker asks a server that does not answer for its languages,
// another that needs them waits for the answer, but only as long as its own
// request lives: cancelled, it ends at once, asking nothing. When the
// asker's request is cancelled, a worker still waiting asks in its place.
TEST(LibreServedLanguagesAsk, OthersWaitUntilTheirOwnRequestIsCancelled)
{
    using namespace std::chrono_literals;
    // While true, /languages gets no answer, which keeps the first ask open.
    std::atomic<bool> hang{true};
    RawHttpServer server([&hang](const std::string& head) -> std::optional<std::string> {
        if (head.rfind("GET /languages HTTP/", 0) == 0)
            return hang ? std::nullopt : std::optional(RawHttpServer::response(200, kGeorgianServer));
        return RawHttpServer::response(200, R"({"translatedText":"你好"})");
    });
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{server.baseUrl(), "", "zh", {}}));
    EngineChain chain(std::move(engines));
    // Runs one translation on its own thread. chain is taken by reference and is declared before
    // every future, so it outlives them all.
    const auto inBackground = [&chain](GbkText text, std::string language, std::shared_ptr<CancelToken> cancel) {
        return std::async(std::launch::async, [&chain, text, language, cancel] {
            return chain.translate(text, {kIn, language}, cancel);
        });
    };

    const std::shared_ptr<CancelToken> asker = CancelToken::create();
    std::future<TranslationResult> asking = inBackground("hola"_gbk, "es", asker);
    // The server has seen the asker's /languages, so the next workers find an ask under way.
    ASSERT_TRUE(server.waitForRequests(1));
    const std::shared_ptr<CancelToken> waiter = CancelToken::create();
    // Spanish and Georgian both need the table, so both wait on that ask.
    std::future<TranslationResult> waiting = inBackground("hola amigo"_gbk, "es", waiter);
    std::future<TranslationResult> georgian = inBackground("გამარჯობა"_gbk, "ka", CancelToken::create());
    // No result after 300 ms shows the waiter is blocked on the ask, not sending.
    EXPECT_EQ(waiting.wait_for(300ms), std::future_status::timeout) << "it waits for the server's answer";

    // Cancelling the waiter ends its wait within two seconds, and it sends no request of its own.
    waiter->cancel();
    ASSERT_EQ(waiting.wait_for(2s), std::future_status::ready) << "a cancelled request waits no longer";
    EXPECT_EQ(waiting.get().failure, TranslationFailure::Cancelled);
    EXPECT_EQ(server.requests().size(), 1u);

    // The server would now answer, but the asker is cancelled before any answer reaches it.
    hang = false;
    asker->cancel();
    // The asker ends Cancelled; the Georgian worker then asks /languages itself, gets the Georgian
    // table and sends its translation.
    ASSERT_EQ(asking.wait_for(2s), std::future_status::ready);
    EXPECT_EQ(asking.get().failure, TranslationFailure::Cancelled);
    // Routed by the server's table, which the usual one would refuse.
    EXPECT_EQ(georgian.get().text, "你好"_gbk);
    const std::vector<std::string> heads = server.requests();
    // Two /languages asks and one translation: neither Spanish text was ever sent.
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(requestLine(heads[0]), "GET /languages HTTP/1.0");
    EXPECT_EQ(requestLine(heads[1]), "GET /languages HTTP/1.0");
    EXPECT_NE(server.bodies()[2].find(R"("source":"ka")"), std::string::npos) << server.bodies()[2];
}

// The same text in two languages is two translations, not one cached.
TEST(EngineChainCache, KeepsLanguagesApart)
{
    // The server numbers its answers, so each result shows which request produced it.
    int asked = 0;
    RawHttpServer server([&asked](const std::string&) -> std::optional<std::string> {
        const std::string body = "[[[\"" + std::to_string(++asked) + "\",\"x\",null,null,10]],null,\"es\"]";
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    });
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(kGoogle(server.baseUrl()));
    EngineChain chain(std::move(engines));
    EXPECT_EQ(chain.translate("no"_gbk, {kIn, "es"}, nullptr).text, "1"_gbk);
    // Same text on an English route: a new request, answered 2.
    EXPECT_EQ(chain.translate("no"_gbk, {kIn, "en"}, nullptr).text, "2"_gbk);
    // Spanish again: the cached 1 comes back and no request is made.
    EXPECT_EQ(chain.translate("no"_gbk, {kIn, "es"}, nullptr).text, "1"_gbk);
    // The other direction with the same language is a third translation.
    EXPECT_EQ(chain.translate("no"_gbk, {kOut, "es"}, nullptr).text, "3"_gbk);
    EXPECT_EQ(server.requests().size(), 3u);
}

} // namespace
