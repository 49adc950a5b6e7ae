// The translation client against a loopback server: the exact request it
// sends, and what it makes of the answers it may get back.

#include "support/test_support.h"
#include "text/codepage.h"
#include "translate/translation_client.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace liaison;
using liaison::test::RawHttpServer;

namespace {

// Expected request target up to and including q=; each case appends the percent-encoded text. The
// two constants differ only in whether en or zh-CN is the source language.
constexpr const char* kEnglishToChinese = "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=";
constexpr const char* kChineseToEnglish = "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q=";

// The request line's target, between "GET " and " HTTP/".
std::string requestTarget(const std::string& head)
{
    // The first space ends the method, so start+1 begins the target. For "GET /a?q=1 HTTP/1.0",
    // start=3 and end=10, giving substr(4, 6) = "/a?q=1".
    const auto start = head.find(' ');
    const auto end = head.find(" HTTP/");
    // A head missing either marker, or with " HTTP/" before the first space, yields a marker
    // string instead of an out-of-range substr, so the failing assertion prints the raw head.
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "<malformed: " + head + ">";
    return head.substr(start + 1, end - start - 1);
}

class TranslationClientTest : public ::testing::Test {
protected:
    // Each test gets a fresh server whose default reply is a one-segment answer reading "ok";
    // tests needing another reply swap it through setResponder.
    RawHttpServer server{RawHttpServer::answer(200, R"([[["ok","ok",null,null,1]],null,"en"])")};
    // Declared after server because members are initialised in declaration order, so port() is
    // already valid; the base has no scheme.
    const TranslationService service{"127.0.0.1:" + std::to_string(server.port())};
};

struct RequestCase {
    const char* name;
    const char* text; // UTF-8 source, sent as GBK
    TranslationDirection direction;
    // The whole request target the client must send: the fixed query followed by the encoded UTF-8
    // bytes of the text.
    std::string expectedTarget;
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranslationRequestTest : public TranslationClientTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(TranslationRequestTest, SendsTheTextPercentEncodedAsUtf8)
{
    const RequestCase& c = GetParam();
    // The text goes in as GBK and the client must turn it into UTF-8 before percent-encoding; the
    // default reply makes the result "ok".
    EXPECT_EQ(translateText(service, gbk(c.text), c.direction), "ok"_gbk);
    // Exactly one request, so a retry or a second call would fail here before the target is
    // compared.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(requestTarget(server.requests()[0]), c.expectedTarget);
}

INSTANTIATE_TEST_SUITE_P(Texts, TranslationRequestTest,
    ::testing::Values(RequestCase{"Ampersand", "a&b", TranslationDirection::EnglishToChinese,
                          std::string(kEnglishToChinese) + "%61%26%62"},
        RequestCase{"Hash", "#", TranslationDirection::EnglishToChinese, std::string(kEnglishToChinese) + "%23"},
        RequestCase{"Percent", "%", TranslationDirection::EnglishToChinese, std::string(kEnglishToChinese) + "%25"},
        RequestCase{"PlusAndSpace", "a+ b", TranslationDirection::EnglishToChinese,
            std::string(kEnglishToChinese) + "%61%2B%20%62"},
        RequestCase{"LineEnd", "a\r\nb", TranslationDirection::EnglishToChinese,
            std::string(kEnglishToChinese) + "%61%0D%0A%62"},
        RequestCase{"Chinese", "你好", TranslationDirection::ChineseToEnglish,
            std::string(kChineseToEnglish) + "%E4%BD%A0%E5%A5%BD"},
        RequestCase{"Spaces", "  ", TranslationDirection::ChineseToEnglish, std::string(kChineseToEnglish) + "%20%20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationUrlTest, DefaultsToThePublicHostOverHttps)
{
    // An empty host gives the public host over https, followed by the same query and encoding as
    // the loopback requests.
    EXPECT_EQ(translationUrl("", "hi"_gbk, TranslationDirection::EnglishToChinese),
        GbkText(std::string("https://translate.googleapis.com") + kEnglishToChinese + "%68%69"));
}

struct AnswerCase {
    const char* name;
    int status;
    std::string body;     // the service's answer, UTF-8
    const char* expected; // the translation, UTF-8 (compared as GBK)
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranslationAnswerTest : public TranslationClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(TranslationAnswerTest, TakesTheSentencesOfTheAnswer)
{
    const AnswerCase& c = GetParam();
    // Only the reply changes between cases; the request sent is not checked here.
    server.setResponder(RawHttpServer::answer(c.status, c.body));
    // An answer that is not a list of sentence arrays, or any non-200 status, must give the empty
    // text rather than fragments of the body.
    EXPECT_EQ(translateText(service, "x"_gbk, TranslationDirection::EnglishToChinese), gbk(c.expected));
}

// The first element of the top array lists the segments; the first string of each segment is the
// translation and is joined with the others as is, while later elements of the answer are ignored.
INSTANTIATE_TEST_SUITE_P(Answers, TranslationAnswerTest,
    ::testing::Values(AnswerCase{"OneSegment", 200, R"([[["你好","hello",null,null,10]],null,"en"])", "你好"},
        // Segments carry their own spacing: nothing is put between them.
        AnswerCase{"SeveralSegmentsInOrder", 200,
            R"([[["Hello. ","你好。",null,null,1],["How are you?","你好吗？",null,null,1]],null,"zh-CN"])",
            "Hello. How are you?"},
        AnswerCase{"EscapedQuotationMark", 200, R"([[["He said \"hi\" to me","x"]]])", "He said \"hi\" to me"},
        AnswerCase{"UnicodeEscapes", 200, R"([[["a \u003d b \u4f60","x"]]])", "a = b 你"},
        AnswerCase{"LineEndEscape", 200, R"([[["a\r\nb","x"]]])", "a\r\nb"},
        // Real answers carry more arrays after the sentences.
        AnswerCase{"TrailingDetectedLanguage", 200,
            R"([[["Hi","你好",null,null,1]],null,"zh-CN",null,null,null,1.0,[],[["zh-CN"],null,[1.0],["zh-CN"]]])",
            "Hi"},
        AnswerCase{
            "NullAndTransliterationSkipped", 200, R"([[["Hi","你好"],[null,null,"Nǐ hǎo"],[7,"x"],"y",[]]])", "Hi"},
        AnswerCase{"EmptySentenceList", 200, R"([[],null,"en"])", ""},
        AnswerCase{"HtmlPage", 200, R"(<html><body>[["not a translation"]]</body></html>)", ""},
        AnswerCase{"EmptyBody", 200, "", ""}, AnswerCase{"TruncatedJson", 200, R"([[["Hello","你好"],["Wor)", ""},
        AnswerCase{"WrongShapeObject", 200, R"({"sentences":[{"trans":"Hi"}]})", ""},
        AnswerCase{"WrongShapeFlat", 200, R"(["Hi","你好"])", ""},
        AnswerCase{"ServerError", 500, R"([[["Hi","你好"]]])", ""},
        AnswerCase{"CharacterBeyondGbk", 200, R"([[["a\u0e01b","x"]]])",
            "a\xE0\xB8\x81"
            "b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranslationClientTest, EmptyTextIsTranslatedWithoutAsking)
{
    // Empty input gives success with empty text and sends no request at all.
    const TranslationResult result = requestTranslation(service, GbkText(), TranslationDirection::ChineseToEnglish);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.text, GbkText());
    EXPECT_TRUE(server.requests().empty());
}

struct FailureKindCase {
    const char* name;
    int status;
    std::string body;
    TranslationFailure expected;
    const char* notice; // UTF-8; empty for a success
};

void PrintTo(const FailureKindCase& c, std::ostream* os)
{
    *os << c.name;
}

class TranslationFailureKindTest : public TranslationClientTest,
                                   public ::testing::WithParamInterface<FailureKindCase> {};

// A failure is told apart from an empty translation, by kind, and the
// operator's notice names it.
TEST_P(TranslationFailureKindTest, AnswersAreSortedByKind)
{
    const FailureKindCase& c = GetParam();
    server.setResponder(RawHttpServer::answer(c.status, c.body));
    // requestTranslation reports the failure kind, while translateText yields only the text; every
    // case here must leave the text empty.
    const TranslationResult result = requestTranslation(service, "x"_gbk, TranslationDirection::EnglishToChinese);
    EXPECT_EQ(result.failure, c.expected);
    EXPECT_EQ(result.text, GbkText());
    // A success must give an empty notice; each failure kind maps to its own notice naming the
    // engine.
    EXPECT_EQ(gbkToUtf8(failureNotice(result)), c.notice);
}

// A 200 whose body does not parse, whether an HTML captcha page or truncated JSON, is
// Unrecognised; the 429 and 503 cases are classed by their status even though their bodies are
// HTML.
INSTANTIATE_TEST_SUITE_P(Kinds, TranslationFailureKindTest,
    ::testing::Values(
        FailureKindCase{"RateLimited", 429, "<html><body>Our systems have detected unusual traffic</body></html>",
            TranslationFailure::RateLimited, "翻译失败（Google）：翻译服务限流（HTTP 429），稍后自动重试"},
        FailureKindCase{"CaptchaPageWithOk", 200, "<!DOCTYPE html><html><form id=captcha-form></form></html>",
            TranslationFailure::Unrecognised, "翻译失败（Google）：翻译服务返回了无法识别的内容（可能是验证码页面）"},
        FailureKindCase{"TruncatedAnswer", 200, R"([[["Hello","你好"],["Wor)", TranslationFailure::Unrecognised,
            "翻译失败（Google）：翻译服务返回了无法识别的内容（可能是验证码页面）"},
        FailureKindCase{"ServerError", 503, "<html>unavailable</html>", TranslationFailure::ServiceError,
            "翻译失败（Google）：翻译服务出错（HTTP 503），稍后自动重试"},
        FailureKindCase{"EmptyTranslationIsNoFailure", 200, R"([[],null,"en"])", TranslationFailure::None, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationFailureTest, RefusedConnectionGivesTheEmptyText)
{
    // A loopback port nothing listens on, so the connection itself fails.
    const TranslationService refusing{"127.0.0.1:" + std::to_string(test::unusedLoopbackPort())};
    // translateText turns the failure into empty text; the kind is only visible through
    // requestTranslation.
    EXPECT_EQ(translateText(refusing, "hello"_gbk, TranslationDirection::EnglishToChinese), GbkText());
    EXPECT_EQ(requestTranslation(refusing, "hello"_gbk, TranslationDirection::EnglishToChinese).failure,
        TranslationFailure::Unreachable);
}

TEST(ExtractSegmentsTest, KeepsSegmentsApartAndInOrder)
{
    // Segments stay separate, empty ones included and in their order; only the first top-level
    // array is read, so the trailing one is ignored.
    const TextList segments = extractSegments(R"([[["A ","x"],["","y"],["B","z"]],[["ignored"]]])");
    EXPECT_EQ(segments, (TextList{"A "_gbk, GbkText(), "B"_gbk}));
}

// A hostile answer nested a million deep neither overflows the stack
// while parsing nor while being freed.
TEST(ExtractSegmentsTest, SurvivesDeepNesting)
{
    const std::size_t depth = 1000000;
    const std::string answer = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_TRUE(extractSegments(answer).empty());
    // The unclosed form ends mid-parse, so the partly built nesting must also be released without
    // a crash and give no segments.
    EXPECT_TRUE(extractSegments(std::string(depth, '[')).empty());
}

} // namespace
