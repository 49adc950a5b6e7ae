// Each API engine against a raw loopback server: the exact request it sends
// (method, path, headers, body, Baidu's sign), what it makes of the answer,
// and how each service's error shape becomes a failure kind.

#include "support/test_support.h"
#include "text/codepage.h"
#include "translate/baidu_engine.h"
#include "translate/deepl_engine.h"
#include "translate/libretranslate_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace liaison;
using liaison::test::RawHttpServer;

namespace {

using MakeEngine = std::function<std::unique_ptr<TranslationEngine>(const std::string& baseUrl)>;

// Each factory defers building its engine until the test knows the server's base URL; settings are
// captured by value because the lambdas run long after the factory returns.
MakeEngine libre(std::string key, std::string chinese = "zh")
{
    return [key, chinese](const std::string& base) {
        return std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{base, key, chinese, {}});
    };
}

MakeEngine deepl(std::string key)
{
    return [key](const std::string& base) { return std::make_unique<DeepLEngine>(DeepLSettings{key, base, {}}); };
}

MakeEngine baidu(std::string appid, std::string key, std::string salt)
{
    return [appid, key, salt](const std::string& base) {
        // A fixed salt makes the sign in the request predictable, so the body can be compared byte
        // for byte.
        return std::make_unique<BaiduEngine>(BaiduSettings{appid, key, base, {}}, [salt] { return salt; });
    };
}

// A response with extra header lines ("Name: value\r\n" each).
RawHttpServer::Responder answerWith(int status, std::string headers, std::string body)
{
    // Writes a whole HTTP/1.0 response by hand so tests fix status, extra headers and body
    // exactly; each line in `headers` must end with CR LF or it runs into Content-Type.
    return [=](const std::string&) -> std::optional<std::string> {
        return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers + "Content-Type: application/json\r\n"
            + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
}

std::string requestLine(const std::string& head)
{
    // Everything before the first CR LF; with none found, npos as the length takes the whole head.
    return head.substr(0, head.find("\r\n"));
}

struct RequestCase {
    const char* name;
    MakeEngine make;
    const char* text; // UTF-8, handed over as GBK
    TranslationDirection direction;
    const char* expectedLine;
    // Each entry is a complete "Name: value" line; the test requires it to sit between two CR LF,
    // so it cannot match as part of a longer header.
    std::vector<std::string> expectedHeaders;
    // Exact body bytes, so field order matters: LibreTranslate's JSON keys are expected in
    // alphabetical order.
    std::string expectedBody;
    std::string answer;
    const char* expectedText; // UTF-8
    // Display name expected in the result, compared after conversion from GBK; Baidu's is in
    // Chinese.
    const char* expectedEngine;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(EngineRequestTest, SendsTheApisRequestAndReadsItsAnswer)
{
    const RequestCase& c = GetParam();
    // A fresh server for each case, always answering 200 with the case's body and no extra
    // headers.
    RawHttpServer server(answerWith(200, "", c.answer));
    const auto engine = c.make(server.baseUrl());
    const TranslationResult result = engine->translate(gbk(c.text), c.direction, nullptr);

    EXPECT_EQ(result.failure, TranslationFailure::None);
    EXPECT_EQ(gbkToUtf8(result.text), c.expectedText);
    EXPECT_EQ(gbkToUtf8(result.engine), c.expectedEngine);
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests()[0];
    EXPECT_EQ(requestLine(head), c.expectedLine);
    for (const std::string& header : c.expectedHeaders)
        EXPECT_NE(head.find("\r\n" + header + "\r\n"), std::string::npos) << header << " missing in\n" << head;
    // Bodies are recorded apart from the heads, so the body is compared exactly, with no header
    // bytes mixed in.
    EXPECT_EQ(server.bodies()[0], c.expectedBody);
}

// DeepL requests must carry tag_handling=xml with ignore_tags=x so its x placeholder tags are left
// alone, and its English target is EN-US; Baidu's CR LF leaves as \n, is signed that way, and the
// lines come back joined with CR LF.
INSTANTIATE_TEST_SUITE_P(Engines, EngineRequestTest,
    ::testing::Values(
        RequestCase{"LibreTranslateToChinese", libre("k-1"), "Hello \"you\"", TranslationDirection::EnglishToChinese,
            "POST /translate HTTP/1.0", {"Content-Type: application/json"},
            R"({"api_key":"k-1","format":"text","q":"Hello \"you\"","source":"en","target":"zh"})",
            R"({"translatedText":"你好"})", "你好", "LibreTranslate"},
        // No key, no api_key; the server's own name for Chinese.
        RequestCase{"LibreTranslateZhHansToEnglish", libre("", "zh-Hans"), "你好",
            TranslationDirection::ChineseToEnglish, "POST /translate HTTP/1.0", {"Content-Type: application/json"},
            R"({"format":"text","q":"你好","source":"zh-Hans","target":"en"})",
            R"({"translatedText":"Hello","detectedLanguage":{"language":"zh"}})", "Hello", "LibreTranslate"},
        RequestCase{"DeepLToChinese", deepl("abc:fx"), "a&b c+d=", TranslationDirection::EnglishToChinese,
            "POST /v2/translate HTTP/1.0",
            {"Authorization: DeepL-Auth-Key abc:fx", "Content-Type: application/x-www-form-urlencoded"},
            "text=a%26b%20c%2Bd%3D&source_lang=EN&target_lang=ZH&tag_handling=xml&ignore_tags=x",
            R"({"translations":[{"detected_source_language":"EN","text":"甲乙"}]})", "甲乙", "DeepL"},
        RequestCase{"DeepLToEnglish", deepl("paid-key"), "你好\r\n", TranslationDirection::ChineseToEnglish,
            "POST /v2/translate HTTP/1.0", {"Authorization: DeepL-Auth-Key paid-key"},
            "text=%E4%BD%A0%E5%A5%BD%0D%0A&source_lang=ZH&target_lang=EN-US&tag_handling=xml&ignore_tags=x",
            R"({"translations":[{"text":"Hello\r\n"}]})", "Hello\r\n", "DeepL"},
        // Baidu's own documented example of a signed request.
        RequestCase{"BaiduToChinese", baidu("2015063000000001", "12345678", "1435660288"), "apple",
            TranslationDirection::EnglishToChinese, "POST /api/trans/vip/translate HTTP/1.0",
            {"Content-Type: application/x-www-form-urlencoded"},
            "q=apple&from=en&to=zh&appid=2015063000000001&salt=1435660288"
            "&sign=f89f9594663708c1605f3d736d01d2d4",
            R"({"from":"en","to":"zh","trans_result":[{"src":"apple","dst":"苹果"}]})", "苹果", "百度"},
        // CR LF goes out as "\n" (signed that way) and the lines come back
        // joined with CR LF.
        RequestCase{"BaiduLinesToEnglish", baidu("app", "secret", "7"), "你好\r\n再见",
            TranslationDirection::ChineseToEnglish, "POST /api/trans/vip/translate HTTP/1.0", {},
            "q=%E4%BD%A0%E5%A5%BD%0A%E5%86%8D%E8%A7%81&from=zh&to=en&appid=app&salt=7&sign="
                + baiduSign("app", "你好\n再见", "7", "secret"),
            R"({"trans_result":[{"src":"你好","dst":"Hello"},{"src":"再见","dst":"Goodbye"}]})", "Hello\r\nGoodbye",
            "百度"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Baidu fake checks a sign with this same function, so the fake cannot
// pin it: the service's documented example does.
TEST(BaiduSignTest, MatchesTheDocumentedExampleAndSignsUtf8Unencoded)
{
    // Pins the sign against the same fixed example the request case sends, so the check does not
    // depend on the fake.
    EXPECT_EQ(baiduSign("2015063000000001", "apple", "1435660288", "12345678"), "f89f9594663708c1605f3d736d01d2d4");
    // md5("a" "苹果 x" "1" "k") over the raw UTF-8 bytes, as `md5sum` gives it.
    EXPECT_EQ(baiduSign("a", "苹果 x", "1", "k"), "4d919dea9f5c2371770302c854bf23c8");
}

TEST(DeepLBaseTest, FreeKeysGoToTheFreeApi)
{
    // The :fx suffix alone separates the two hosts here: the same key without it goes to the paid
    // host.
    EXPECT_EQ(deeplBaseUrlFor("0a1b-2c3d:fx"), "https://api-free.deepl.com");
    EXPECT_EQ(deeplBaseUrlFor("0a1b-2c3d"), "https://api.deepl.com");
}

struct FailureCase {
    const char* name;
    MakeEngine make;
    int status;
    std::string body;
    TranslationFailure expected;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class EngineFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(EngineFailureTest, ErrorShapesBecomeFailureKinds)
{
    const FailureCase& c = GetParam();
    RawHttpServer server(answerWith(c.status, "", c.body));
    const auto engine = c.make(server.baseUrl());
    // Every case sends the same text in the same direction; only status and body vary.
    const TranslationResult result = engine->translate("hello"_gbk, TranslationDirection::EnglishToChinese, nullptr);
    EXPECT_EQ(result.failure, c.expected);
    EXPECT_EQ(result.text, GbkText());
    // The HTTP status is kept in the result even for a 200 whose body carries the error, as in
    // Baidu's cases.
    EXPECT_EQ(result.status, c.status);
    // The failure still names the engine it came from, and the notice must not be empty for any
    // kind.
    EXPECT_EQ(result.engine, engine->displayName());
    EXPECT_FALSE(failureNotice(result).empty());
}

// Baidu reports errors inside a 200 body through error_code, read whether string or number: 54003
// gives RateLimited, 52003 Auth, 54004 Quota, any other code here ServiceError. DeepL's 456 gives
// Quota, and LibreTranslate's 200 with an error field gives Unrecognised.
INSTANTIATE_TEST_SUITE_P(Shapes, EngineFailureTest,
    ::testing::Values(FailureCase{"LibreBadRequest", libre("k"), 400, R"({"error":"Invalid request"})",
                          TranslationFailure::ServiceError},
        FailureCase{"LibreKeyRefused", libre("k"), 403, R"({"error":"Invalid API key"})", TranslationFailure::Auth},
        FailureCase{"LibreSlowDown", libre("k"), 429, R"({"error":"Slowdown: 30 per 1 minute"})",
            TranslationFailure::RateLimited},
        FailureCase{"LibreErrorWithOk", libre("k"), 200, R"({"error":"x"})", TranslationFailure::Unrecognised},
        FailureCase{"LibreHtmlPage", libre("k"), 200, "<html>login</html>", TranslationFailure::Unrecognised},
        FailureCase{
            "DeepLTooMany", deepl("k"), 429, R"({"message":"Too many requests"})", TranslationFailure::RateLimited},
        FailureCase{"DeepLQuota", deepl("k"), 456, R"({"message":"Quota exceeded"})", TranslationFailure::Quota},
        FailureCase{"DeepLForbidden", deepl("k"), 403, R"({"message":"Wrong key"})", TranslationFailure::Auth},
        FailureCase{"DeepLUnavailable", deepl("k"), 503, "", TranslationFailure::ServiceError},
        FailureCase{"DeepLNoTranslations", deepl("k"), 200, R"({"translations":[]})", TranslationFailure::Unrecognised},
        FailureCase{"DeepLTextNotString", deepl("k"), 200, R"({"translations":[{"text":"a"},{"text":1}]})",
            TranslationFailure::Unrecognised},
        FailureCase{"BaiduLimit", baidu("a", "k", "1"), 200,
            R"({"error_code":"54003","error_msg":"Invalid Access Limit"})", TranslationFailure::RateLimited},
        FailureCase{"BaiduUnauthorised", baidu("a", "k", "1"), 200,
            R"({"error_code":"52003","error_msg":"UNAUTHORIZED USER"})", TranslationFailure::Auth},
        FailureCase{"BaiduBalance", baidu("a", "k", "1"), 200, R"({"error_code":"54004","error_msg":"x"})",
            TranslationFailure::Quota},
        FailureCase{
            "BaiduCodeAsNumber", baidu("a", "k", "1"), 200, R"({"error_code":54003})", TranslationFailure::RateLimited},
        FailureCase{"BaiduOtherCode", baidu("a", "k", "1"), 200, R"({"error_code":"58001","error_msg":"x"})",
            TranslationFailure::ServiceError},
        FailureCase{"BaiduBrokenLine", baidu("a", "k", "1"), 200, R"({"trans_result":[{"src":"a"}]})",
            TranslationFailure::Unrecognised},
        FailureCase{"BaiduGateway", baidu("a", "k", "1"), 502, "<html></html>", TranslationFailure::ServiceError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EngineFailureNoticeTest, QuotaAndRefusedKeyAreSaidInChinese)
{
    TranslationResult quota;
    quota.failure = TranslationFailure::Quota;
    TranslationResult auth;
    auth.failure = TranslationFailure::Auth;
    // Quota and Auth notices are fixed Chinese text without the engine name, telling the operator
    // to switch engine or check the key on the account page.
    EXPECT_EQ(
        gbkToUtf8(failureNotice(quota)), "翻译失败：翻译服务的额度已用完，请在“我的账户”页的翻译服务中换用其他引擎");
    EXPECT_EQ(gbkToUtf8(failureNotice(auth)), "翻译失败：翻译服务拒绝了密钥，请在“我的账户”页的翻译服务中检查");
}

TEST(EngineRetryAfterTest, TheServicesWaitIsPassedOn)
{
    // The extra header comes with a 429; the result must carry its value as a duration in seconds
    // as well as the RateLimited kind.
    RawHttpServer server(answerWith(429, "Retry-After: 42\r\n", "{}"));
    const TranslationResult result = DeepLEngine(
        DeepLSettings{
            "k", server.baseUrl(), {}}).translate("x"_gbk, TranslationDirection::EnglishToChinese, nullptr);
    EXPECT_EQ(result.failure, TranslationFailure::RateLimited);
    ASSERT_TRUE(result.retryAfter.has_value());
    EXPECT_EQ(*result.retryAfter, std::chrono::seconds(42));
}

class EngineTransportTest : public ::testing::TestWithParam<MakeEngine> {};

// Nothing listens at the base: each engine says so instead of a translation,
// and an owner's cancel ends a request before anything is sent.
TEST_P(EngineTransportTest, UnreachableAndCancelledAreTold)
{
    // A server that does not answer, used only to see that a cancelled request never reaches it.
    RawHttpServer server(RawHttpServer::neverAnswer());
    // Port 1 on loopback has no listener here, so the connection is refused and the engine reports
    // Unreachable.
    const auto closed = GetParam()("http://127.0.0.1:1");
    EXPECT_EQ(closed->translate("x"_gbk, TranslationDirection::EnglishToChinese, nullptr).failure,
        TranslationFailure::Unreachable);

    const auto engine = GetParam()(server.baseUrl());
    const auto cancel = CancelToken::create();
    // The token is cancelled before translate is called, so the engine must check it before
    // sending.
    cancel->cancel();
    EXPECT_EQ(engine->translate("x"_gbk, TranslationDirection::EnglishToChinese, cancel).failure,
        TranslationFailure::Cancelled);
    // No request reached the server, so cancellation stopped the send itself rather than only
    // dropping the answer.
    EXPECT_TRUE(server.requests().empty());
    // The empty text needs no service.
    const TranslationResult empty = engine->translate(GbkText(), TranslationDirection::EnglishToChinese, nullptr);
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(server.requests().empty());
}

// Names in the same order as the factories in the instantiation below, looked up by parameter
// index.
const char* const kTransportNames[] = {"LibreTranslate", "DeepL", "Baidu"};

INSTANTIATE_TEST_SUITE_P(Engines, EngineTransportTest, ::testing::Values(libre("k"), deepl("k"), baidu("a", "k", "1")),
    [](const auto& info) { return std::string(kTransportNames[info.index]); });

} // namespace
