// Protected spans: what is found in realistic chat lines, and what comes
// back when an engine returns the placeholders well, carelessly or broken.

#include "translate/phone_numbers.h"
#include "translate/protected_spans.h"
#include "translate/span_cases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace liaison {
namespace {

std::vector<std::string> spanTexts(std::string_view line, const SpanRules& rules = {})
{
    std::vector<std::string> out;
    for (const ProtectedSpan& span : findProtectedSpans(line, rules))
        out.emplace_back(line.substr(span.begin, span.end - span.begin));
    return out;
}

TEST(ProtectedSpans, FoundInChatLines)
{
    struct Row {
        const char* line;
        std::vector<std::string> spans;
    };
    const Row rows[] = {
        {"您的订单 8841-2291-7730 已发货，请查收邮件 anna.k@example.org 或致电 +1 415 555 0134",
            {"8841-2291-7730", "anna.k@example.org", "+1 415 555 0134"}},
        {"顺丰单号SF1234567890，预计明天到", {"SF1234567890"}},
        {"Part A12B-77 is out of stock", {"A12B-77"}},
        {"See https://shop.example.com/o/8841?x=1, thanks.", {"https://shop.example.com/o/8841?x=1"}},
        {"请访问 www.example.cn/help。", {"www.example.cn/help"}},
        {"总价 $129.99，已退款 ¥45", {"$129.99", "¥45"}},
        {"It costs 25 USD or 180元", {"25 USD", "180元"}},
        {"call me at 13812345678 tomorrow", {"13812345678"}},
        {"tracking 1Z999AA10123456784 please", {"1Z999AA10123456784"}},
        {"order 8841 2291 7730 arrived", {"8841 2291 7730"}},
        {"رقم الطلب ٨٨٤١٢٢٩١ من فضلك", {"٨٨٤١٢٢٩١"}},
        // Nothing to protect: short numbers and words with a digit or two.
        {"ok 👍", {}},
        {"I need 2 of the iPhone 15 cases, size 3", {}},
        {"thx", {}},
        // Text that already looks like a placeholder is protected itself.
        {"use {1} or ｛2｝ in the template", {"{1}", "｛2｝"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(spanTexts(row.line), row.spans) << row.line;
}

TEST(ProtectedSpans, GlossaryTermsAndThePrivacySetting)
{
    SpanRules rules;
    rules.terms = {{"小米手环8", "Mi Band 8"}, {"小米", "Xiaomi"}, {"iPhone", "iPhone"}};
    const std::string line = "小米手环8 和 小米 的 iPhone 壳，单号 88412291";
    const auto spans = findProtectedSpans(line, rules);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].restored, "Mi Band 8"); // the longer term wins
    EXPECT_EQ(spans[1].restored, "Xiaomi");
    EXPECT_EQ(spans[2].restored, "iPhone");
    EXPECT_EQ(spans[3].kind, SpanKind::Number);

    // A Latin term matches whole words only, in any case.
    SpanRules english;
    english.terms = {{"Mi Band 8", "小米手环8"}};
    EXPECT_EQ(spanTexts("my mi band 8 broke", english), std::vector<std::string>{"mi band 8"});
    EXPECT_TRUE(spanTexts("Mi Band 80 is new", english).empty());

    // Off: emails, phones and numbers go as text, the glossary still holds.
    rules.privateData = false;
    EXPECT_EQ(spanTexts("小米 anna@example.org 13812345678 88412291", rules), std::vector<std::string>{"小米"});
}

TEST(ProtectedSpans, EveryLineTimesEveryMisbehaviour)
{
    for (const char* line : kSpanLines) {
        const std::vector<ProtectedSpan> spans = findProtectedSpans(line, {});
        ASSERT_FALSE(spans.empty()) << line;
        const MaskedText masked = maskSpans(line, spans, PlaceholderStyle::Braces);
        for (const ProtectedSpan& span : spans) {
            if (span.kind == SpanKind::Placeholder)
                continue; // the same shape as ours, by definition
            EXPECT_EQ(masked.text.find(span.restored), std::string::npos) << "sent: " << span.restored;
        }

        for (const Misbehaviour& m : braceMisbehaviours()) {
            const std::optional<std::string> answer = restoreSpans(m.apply(masked.text), masked);
            if (!m.restorable) {
                EXPECT_FALSE(answer) << m.name << ": " << line;
                continue;
            }
            ASSERT_TRUE(answer) << m.name << ": " << line;
            if (std::string(m.name) == "keeps them") {
                EXPECT_EQ(*answer, line);
            }
            for (const ProtectedSpan& span : spans)
                EXPECT_NE(answer->find(span.restored), std::string::npos) << m.name << ": " << span.restored;
        }
    }
}

TEST(ProtectedSpans, XmlTagsEscapeTheTextAndComeBackWhole)
{
    const std::string line = "a < b & c > d, mail anna.k@example.org, id <x id=\"9\"/>";
    const auto spans = findProtectedSpans(line, {});
    const MaskedText masked = maskSpans(line, spans, PlaceholderStyle::XmlTag);
    EXPECT_EQ(masked.text.find("anna.k"), std::string::npos);
    EXPECT_NE(masked.text.find("a &lt; b &amp; c &gt; d"), std::string::npos);
    EXPECT_EQ(restoreSpans(masked.text, masked), line);

    struct Row {
        std::string answer;
        bool whole;
    };
    const Row rows[] = {
        {"x <x id=\"2\"/> y <x id = \"1\" /> &amp;", true}, {"x <x id=\"1\"></x> y <x id='2'/>", true},
        {"x <x id=\"1\"/> y", false},                         // dropped
        {"x <x id=\"1\"/><x id=\"1\"/><x id=\"2\"/>", false}, // doubled
        {"x <x id=\"1\"/> <b>y</b> <x id=\"2\"/>", false},    // a tag of its own
    };
    for (const Row& row : rows)
        EXPECT_EQ(restoreSpans(row.answer, masked).has_value(), row.whole) << row.answer;
}

// This program's run with the module and its run without it (a path where
// there is none) share these tests.
TEST(PhoneModule, OpensWhereItIsAndAnswersNothingWhereItIsNot)
{
    const char* named = std::getenv("LIAISON_PHONE_MODULE");
    ASSERT_NE(named, nullptr) << "the test run names the module it uses";
    const bool there = std::filesystem::exists(named);
    EXPECT_EQ(openPhoneModule(), there);
    EXPECT_EQ(openPhoneModule(), there) << "asked again";
    if (there) {
        EXPECT_EQ(isValidPhoneNumber("13812345678", "CN"), true);
        EXPECT_EQ(isValidPhoneNumber("+14155550134", "US"), true);
        EXPECT_EQ(isValidPhoneNumber("+10235550134", "US"), false);
        EXPECT_EQ(isValidPhoneNumber("8841229177", "US"), false);
        EXPECT_EQ(isValidPhoneNumber("", "CN"), false);
    } else {
        EXPECT_EQ(isValidPhoneNumber("13812345678", "CN"), std::nullopt);
    }
}

TEST(ProtectedSpans, PhoneShapesAreKeptWhetherOrNotTheModuleJudgesThem)
{
    // With the module a stretch of a phone's shape that is no valid number
    // is protected as a number (or its digits after the "+" are); without
    // it, every such stretch is kept whole as a phone number, so that no
    // phone number can reach an engine. Other shapes are not asked about.
    const bool judged = openPhoneModule();
    struct Row {
        const char* line;
        const char* span;
        SpanKind kind;
        const char* spanWithout;
        SpanKind kindWithout;
    };
    const Row rows[] = {
        {"call 13812345678 tomorrow", "13812345678", SpanKind::Phone, "13812345678", SpanKind::Phone},
        {"call (415) 555-0134 now", "(415) 555-0134", SpanKind::Phone, "(415) 555-0134", SpanKind::Phone},
        {"call +1 023 555 0134 now", "023 555 0134", SpanKind::Number, "+1 023 555 0134", SpanKind::Phone},
        {"charged for order 8841229177", "8841229177", SpanKind::Number, "8841229177", SpanKind::Phone},
        {"订单 0512 3344 998 已发货", "0512 3344 998", SpanKind::Number, "0512 3344 998", SpanKind::Phone},
        {"order 8841-2291-7730 arrived", "8841-2291-7730", SpanKind::Number, "8841-2291-7730", SpanKind::Number},
        {"单号 88412291", "88412291", SpanKind::Number, "88412291", SpanKind::Number},
    };
    for (const Row& row : rows) {
        const std::string line = row.line;
        const auto spans = findProtectedSpans(line, {});
        ASSERT_EQ(spans.size(), 1u) << row.line;
        EXPECT_EQ(line.substr(spans[0].begin, spans[0].end - spans[0].begin), judged ? row.span : row.spanWithout)
            << row.line;
        EXPECT_EQ(spans[0].kind, judged ? row.kind : row.kindWithout) << row.line;
    }
}

TEST(ProtectedSpans, PhoneNumbersAreJudgedAlikeOnEveryCall)
{
    if (!openPhoneModule())
        GTEST_SKIP() << "without the phone module every phone shape is kept";
    // Each thread remembers the last few hundred verdicts: asking again, and
    // asking after far more numbers than it keeps, gives the same answers.
    const std::string valid = "call +1 415 555 0134 now";
    const std::string invalid = "call +1 023 555 0134 now"; // no such area code: an order number
    const std::vector<std::string> phone{"+1 415 555 0134"};
    const std::vector<std::string> number{"023 555 0134"};
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(spanTexts(valid), phone) << round;
        EXPECT_EQ(spanTexts(invalid), number) << round;
        for (int k = 0; k < 600; ++k) {
            const std::string other = "+1 415 555 " + std::to_string(1000 + k);
            ASSERT_EQ(spanTexts("tel " + other), std::vector<std::string>{other}) << other;
        }
    }
    EXPECT_EQ(findProtectedSpans(valid, {})[0].kind, SpanKind::Phone);
    EXPECT_EQ(findProtectedSpans(invalid, {})[0].kind, SpanKind::Number);
}

TEST(ProtectedSpans, PlaceholdersReadAsEnginesWriteThem)
{
    const std::string line = "单号 88412291，电话 13812345678";
    const MaskedText masked = maskSpans(line, findProtectedSpans(line, {}), PlaceholderStyle::Braces);
    ASSERT_EQ(masked.text, "单号 {1}，电话 {2}");
    struct Row {
        std::string answer;
        std::optional<std::string> restored;
    };
    const Row rows[] = {
        {"No. {1}, tel {2}", "No. 88412291, tel 13812345678"},
        {"No. {\xE3\x80\x80"
         "1\xE3\x80\x80}, tel {\xC2\xA0"
         "2}",
            "No. 88412291, tel 13812345678"}, // wide and no-break spaces
        {"No. \xEF\xBD\x9B"
         "1}, tel {2\xEF\xBD\x9D",
            "No. 88412291, tel 13812345678"}, // one bracket full-width
        {"\xEF\xBD{1}\xEF{2}",
            "\xEF\xBD"
            "88412291\xEF"
            "13812345678"},                                                  // stray bytes kept, brackets read
        {"No. {\xD9\xA1}, tel {\xD9\xA2}", "No. 88412291, tel 13812345678"}, // Arabic-Indic digits
        {"No. {0000001}, tel {2}", std::nullopt},                            // too many digits: not ours
        {"No. {1}, tel {2", std::nullopt},
        {"No. {1}, tel \xEF\xBD\x9B"
         "2",
            std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(restoreSpans(row.answer, masked), row.restored) << row.answer;
}

TEST(ProtectedSpans, MalformedInputNeverSplitsASequence)
{
    const std::string lines[] = {
        std::string("order 88412291\xE4\xBD"),           // cut short at the end
        std::string("\xFF\xFE 88412291 \xED\xA0\x80 x"), // stray bytes and a lone surrogate
        std::string("👍🏽 88412291 👨‍👩‍👧"),
    };
    for (const std::string& line : lines) {
        const auto spans = findProtectedSpans(line, {});
        ASSERT_EQ(spans.size(), 1u);
        EXPECT_EQ(line.substr(spans[0].begin, spans[0].end - spans[0].begin), "88412291");
        const MaskedText masked = maskSpans(line, spans, PlaceholderStyle::Braces);
        EXPECT_EQ(restoreSpans(masked.text, masked), line);
    }
}

} // namespace
} // namespace liaison
