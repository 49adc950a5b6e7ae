// Every engine behind the span guard, against a fake of its own service on
// 127.0.0.1 that handles the placeholders well, carelessly or badly: no
// span ever reaches the service, and each answer either carries every span
// exactly or is refused as damaged, so the chain can ask the next engine.

#include "support/loopback_server.h"
#include "text/codepage.h"
#include "translate/baidu_engine.h"
#include "translate/deepl_engine.h"
#include "translate/engine_chain.h"
#include "translate/google_engine.h"
#include "translate/libretranslate_engine.h"
#include "translate/span_cases.h"
#include "translate/span_guard.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <mutex>

namespace liaison {
namespace {

using test::LoopbackServer;
using Transform = std::function<std::string(const std::string&)>;

// One service's shape: where it is asked, where its text is, and how it
// answers. The fake's "translation" is the text, changed by `transform`.
struct ServiceFake {
    const char* name;
    std::function<std::unique_ptr<TranslationEngine>(const std::string& base)> make;
    const char* path;
    std::function<std::string(const httplib::Request&)> textOf;
    std::function<std::string(const std::string& translated)> answer;
    PlaceholderStyle style = PlaceholderStyle::Braces;
};

std::vector<ServiceFake> serviceFakes()
{
    using nlohmann::json;
    auto param
        = [](const char* name) { return [name](const httplib::Request& req) { return req.get_param_value(name); }; };
    return {
        {"Google",
            [](const std::string& base) {
                return std::make_unique<GoogleEngine>(TranslationService{base, {}});
            },
            "/translate_a/single", param("q"),
            [](const std::string& t) {
                return json::array({json::array({json::array({t, "x", nullptr, nullptr, 1})}), nullptr, "en"}).dump();
            }},
        {"DeepL",
            [](const std::string& base) {
                return std::make_unique<DeepLEngine>(DeepLSettings{"k", base, {}});
            },
            "/v2/translate", param("text"),
            [](const std::string& t) {
                return json{{"translations", json::array({json{{"text", t}}})}}.dump();
            },
            PlaceholderStyle::XmlTag},
        {"Baidu",
            [](const std::string& base) {
                return std::make_unique<BaiduEngine>(BaiduSettings{"app", "key", base, {}}, [] { return "1"; });
            },
            "/api/trans/vip/translate", param("q"),
            [](const std::string& t) {
                return json{{"trans_result", json::array({json{{"src", "x"}, {"dst", t}}})}}.dump();
            }},
        {"LibreTranslate",
            [](const std::string& base) {
                return std::make_unique<LibreTranslateEngine>(LibreTranslateSettings{base, "", "zh", {}});
            },
            "/translate",
            [](const httplib::Request& req) {
                const auto body = nlohmann::json::parse(req.body, nullptr, false);
                return body.is_object() && body.contains("q") ? body["q"].get<std::string>() : std::string();
            },
            [](const std::string& t) {
                return json{{"translatedText", t}}.dump();
            }},
    };
}

// Serves one fake on `server`, recording what it was sent; its transform
// may be changed between requests.
class MisbehavingService {
public:
    MisbehavingService(LoopbackServer& server, const ServiceFake& fake)
        : m_fake(fake)
    {
        server.handle(fake.path, [this](const httplib::Request& req, httplib::Response& res) {
            const std::string text = m_fake.textOf(req);
            std::lock_guard lock(m_mutex);
            m_sent.push_back(text);
            res.set_content(m_fake.answer(m_transform(text)), "application/json");
        });
    }
    void setTransform(Transform t)
    {
        std::lock_guard lock(m_mutex);
        m_transform = std::move(t);
    }
    std::vector<std::string> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    const ServiceFake& m_fake;
    mutable std::mutex m_mutex;
    Transform m_transform = [](const std::string& s) { return s; };
    std::vector<std::string> m_sent;
};

TEST(SpanGuardTest, EveryEngineTimesEveryMisbehaviour)
{
    const auto policy = std::make_shared<const SpanPolicy>();
    for (const ServiceFake& fake : serviceFakes()) {
        LoopbackServer server;
        MisbehavingService service(server, fake);
        const GuardedEngine engine(fake.make(server.baseUrl()), policy, fake.style);
        const auto misbehaviours = fake.style == PlaceholderStyle::XmlTag ? xmlMisbehaviours() : braceMisbehaviours();
        for (const Misbehaviour& m : misbehaviours) {
            service.setTransform(m.apply);
            for (const char* line : kSpanLines) {
                const std::vector<ProtectedSpan> spans = findProtectedSpans(line, {});
                const TranslationResult result
                    = engine.translate(gbk(line), TranslationDirection::ChineseToEnglish, nullptr);
                const std::string where = std::string(fake.name) + ", " + m.name + ": " + line;
                ASSERT_FALSE(service.sent().empty());
                for (const ProtectedSpan& span : spans) {
                    if (span.kind == SpanKind::Placeholder)
                        continue;
                    EXPECT_EQ(service.sent().back().find(span.restored), std::string::npos) << where;
                }
                if (!m.restorable) {
                    EXPECT_EQ(result.failure, TranslationFailure::Damaged) << where;
                    EXPECT_TRUE(result.text.empty()) << where;
                    continue;
                }
                ASSERT_TRUE(result.ok()) << where << " " << describe(result.failure);
                const std::string answer = gbkToUtf8(result.text);
                for (const ProtectedSpan& span : spans)
                    EXPECT_NE(answer.find(span.restored), std::string::npos) << where;
            }
        }
    }
}

// A text with nothing to protect goes out as it is, and the privacy
// setting off sends emails and numbers as text while the glossary holds.
TEST(SpanGuardTest, NothingToProtectAndThePrivacySetting)
{
    LoopbackServer server;
    const ServiceFake google = serviceFakes().front();
    MisbehavingService service(server, google);
    auto policy = std::make_shared<SpanPolicy>();
    const GuardedEngine engine(google.make(server.baseUrl()), policy, PlaceholderStyle::Braces);

    EXPECT_TRUE(engine.translate(gbk("你好，在吗？"), TranslationDirection::ChineseToEnglish, nullptr).ok());
    EXPECT_EQ(service.sent().back(), "你好，在吗？");

    policy->replace({false, {{"小米手环8", "Mi Band 8"}, {"Liaison", ""}}});
    const TranslationResult result = engine.translate(
        gbk("小米手环8 发到 anna@example.org，Liaison 单号 88412291"), TranslationDirection::ChineseToEnglish, nullptr);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(service.sent().back(), "{1} 发到 anna@example.org，{2} 单号 88412291");
    EXPECT_EQ(gbkToUtf8(result.text), "Mi Band 8 发到 anna@example.org，Liaison 单号 88412291");

    // The other way, the English term comes back as the operator's own.
    const TranslationResult back
        = engine.translate(gbk("my mi band 8 broke"), TranslationDirection::EnglishToChinese, nullptr);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(gbkToUtf8(back.text), "my 小米手环8 broke");
}

// The glossary in a conversation of another language: the term goes out
// as that language's fixed translation, else as its fixed English, else as
// it is, never unprotected; the customer's text gives back the term for
// each form it may go out as. English routes keep their rules.
TEST(SpanGuardTest, FixedTermsFollowTheConversationsLanguage)
{
    SpanPolicy policy({true,
        {{"小米手环8", "Mi Band 8", {{"es", "Pulsera Mi 8"}, {"pt", "Pulseira Mi 8"}}}, {"退款", "Refund"},
            {"Liaison", "", {{"ru", "Лиэзон"}}}}});
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    const auto pairsOf = [&](const TranslationRoute& route) {
        Pairs out;
        for (const FixedTerm& term : policy.rulesFor(route).terms)
            out.emplace_back(term.source, term.target);
        return out;
    };
    const auto out = TranslationDirection::ChineseToEnglish;
    const auto in = TranslationDirection::EnglishToChinese;
    const struct {
        TranslationRoute route;
        Pairs expected;
    } rows[] = {
        {{out}, {{"小米手环8", "Mi Band 8"}, {"退款", "Refund"}, {"Liaison", "Liaison"}}},
        {{in}, {{"Mi Band 8", "小米手环8"}, {"Refund", "退款"}, {"Liaison", "Liaison"}}},
        {{out, "es"}, {{"小米手环8", "Pulsera Mi 8"}, {"退款", "Refund"}, {"Liaison", "Liaison"}}},
        {{out, "pt-BR"}, {{"小米手环8", "Pulseira Mi 8"}, {"退款", "Refund"}, {"Liaison", "Liaison"}}},
        {{out, "ru"}, {{"小米手环8", "Mi Band 8"}, {"退款", "Refund"}, {"Liaison", "Лиэзон"}}},
        {{in, "es"},
            {{"Pulsera Mi 8", "小米手环8"}, {"Mi Band 8", "小米手环8"}, {"Refund", "退款"}, {"Liaison", "Liaison"}}},
        {{in, "ru"}, {{"Mi Band 8", "小米手环8"}, {"Refund", "退款"}, {"Лиэзон", "Liaison"}, {"Liaison", "Liaison"}}},
        {{in, kAnyLanguage},
            {{"Pulsera Mi 8", "小米手环8"}, {"Pulseira Mi 8", "小米手环8"}, {"Mi Band 8", "小米手环8"},
                {"Refund", "退款"}, {"Лиэзон", "Liaison"}, {"Liaison", "Liaison"}}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(pairsOf(row.route), row.expected) << (row.route.toChinese() ? "in " : "out ") << row.route.language;

    // Through the engine: the guard reads the route's language, not only
    // its direction.
    LoopbackServer server;
    const ServiceFake google = serviceFakes().front();
    MisbehavingService service(server, google);
    const GuardedEngine engine(
        google.make(server.baseUrl()), std::make_shared<const SpanPolicy>(policy.rules()), PlaceholderStyle::Braces);
    const TranslationResult result = engine.translate(gbk("小米手环8 已发货"), TranslationRoute(out, "es"), nullptr);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(service.sent().back(), "{1} 已发货");
    EXPECT_EQ(gbkToUtf8(result.text), "Pulsera Mi 8 已发货");
}

// A damaged answer sends the chain on to its next engine; all damaged,
// the panes are told in words and nothing comes back to be sent.
TEST(SpanGuardTest, TheChainMovesOnPastADamagedAnswer)
{
    const std::vector<ServiceFake> fakes = serviceFakes();
    LoopbackServer first, second;
    MisbehavingService dropping(first, fakes[0]);
    MisbehavingService keeping(second, fakes[1]);
    dropping.setTransform([](const std::string& s) { return std::regex_replace(s, std::regex(R"(\{2\})"), ""); });

    const auto policy = std::make_shared<const SpanPolicy>();
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(
        std::make_unique<GuardedEngine>(fakes[0].make(first.baseUrl()), policy, PlaceholderStyle::Braces));
    engines.push_back(std::make_unique<GuardedEngine>(fakes[1].make(second.baseUrl()), policy, fakes[1].style));
    EngineChain chain(std::move(engines));

    const std::string line = "订单 8841-2291-7730 请致电 +1 415 555 0134";
    TranslationResult result = chain.translate(gbk(line), TranslationDirection::ChineseToEnglish, nullptr);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(gbkToUtf8(result.engine), "DeepL");
    EXPECT_EQ(gbkToUtf8(result.text), line);

    keeping.setTransform([](const std::string& s) { return s + R"( <x id="1"/>)"; });
    result = chain.translate(gbk(line + "。"), TranslationDirection::ChineseToEnglish, nullptr);
    EXPECT_EQ(result.failure, TranslationFailure::Damaged);
    EXPECT_TRUE(result.text.empty());
    EXPECT_NE(gbkToUtf8(failureNotice(result)).find("单号、邮箱、电话"), std::string::npos);
}

// A text the chain has translated is asked again once the glossary
// changed: its remembered answer was made under the old terms.
TEST(SpanGuardTest, AGlossaryChangeOutdatesTheChainsAnswers)
{
    LoopbackServer server;
    const ServiceFake google = serviceFakes().front();
    MisbehavingService service(server, google);
    const auto policy = std::make_shared<SpanPolicy>();
    std::vector<std::unique_ptr<TranslationEngine>> engines;
    engines.push_back(std::make_unique<GuardedEngine>(google.make(server.baseUrl()), policy, PlaceholderStyle::Braces));
    EngineChain chain(std::move(engines));

    const std::string line = "小米手环8 已发货";
    ASSERT_TRUE(chain.translate(gbk(line), TranslationDirection::ChineseToEnglish, nullptr).ok());
    ASSERT_TRUE(chain.translate(gbk(line), TranslationDirection::ChineseToEnglish, nullptr).ok());
    EXPECT_EQ(service.sent().size(), 1u) << "the second came from the chain's memory";

    policy->setGlossary({{"小米手环8", "Mi Band 8"}});
    const TranslationResult result = chain.translate(gbk(line), TranslationDirection::ChineseToEnglish, nullptr);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(service.sent().size(), 2u);
    EXPECT_EQ(service.sent().back(), "{1} 已发货");
    EXPECT_EQ(gbkToUtf8(result.text), "Mi Band 8 已发货");
}

} // namespace
} // namespace liaison
