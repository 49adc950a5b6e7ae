/*
 * Checks how chat lines are detected and how a conversation's language is built from them.
 * detectLanguage turns a text into a LanguageDetection, which holds a code, a reliable flag and a
 * letter count. ConversationLanguage takes these one at a time through observe and keeps a
 * language that starts as English. A long reliable line moves it at once, while a medium line
 * needs a second one in the same language. The labelled lines of kChatLines feed both the accuracy
 * checks and the check that short lines never move a conversation. The last tests cover a
 * translation service's opinion on unsure lines, a language the operator fixes, and the per-line
 * language that lineLanguage picks for requests.
 */
#include "translate/conversation_language.h"
#include "translate/language_detection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace liaison {
namespace {

// One labelled line of the table; an empty language marks a line that names no language, and every
// test here treats such lines apart.
struct ChatLine {
    const char* language;
    const char* text;
};

// Each entry in chat_lines.inc is an initialiser for one ChatLine.
const ChatLine kChatLines[] = {
#include "chat_lines.inc"
};

// Letter count from which accuracy is measured; ShortLinesNeverFlipIt takes every labelled line
// below it.
constexpr int kMeasuredLetters = 20;

TEST(LanguageDetection, ChatLinesOfTwentyLettersOrMore)
{
    int lines = 0;
    int right = 0;
    for (const ChatLine& line : kChatLines) {
        const LanguageDetection found = detectLanguage(std::string_view(line.text));
        // Unlabelled lines and lines under 20 letters are skipped, so lines counts only the
        // measured ones.
        if (*line.language == '\0' || found.letters < kMeasuredLetters)
            continue;
        ++lines;
        // A right answer needs both the matching code and the reliable flag, so a correct but
        // unsure guess is counted as a miss and printed.
        if (found.reliable && found.language == line.language)
            ++right;
        else
            std::printf(
                "missed %s (%s, %d letters): %s\n", line.language, found.language.c_str(), found.letters, line.text);
    }
    // Worked example: 194 right of 200 gives 97.0 %, just enough for the check below, while 193 of
    // 200 gives 96.5 % and fails.
    const double accuracy = 100.0 * right / lines;
    std::printf("detection: %d of %d lines of %d+ letters right (%.1f %%)\n", right, lines, kMeasuredLetters, accuracy);
    EXPECT_GE(accuracy, 97.0);
}

// What the conversation's thresholds stand on: from kShortLetters letters
// on, CLD2 is never sure of a wrong language on the table's lines.
TEST(LanguageDetection, NeverSureAndWrongPastTheShortLines)
{
    for (const ChatLine& line : kChatLines) {
        const LanguageDetection found = detectLanguage(std::string_view(line.text));
        // An unsure result, or a line shorter than kShortLetters, may be wrong; only a reliable
        // answer at or past that length must match the label.
        if (found.reliable && found.letters >= ConversationLanguage::kShortLetters)
            EXPECT_EQ(found.language, line.language) << line.text << " (" << found.letters << " letters)";
    }
}

TEST(LanguageDetection, LeavesOutWhatNamesNoLanguage)
{
    // letters is the count detectLanguage must report for text.
    struct Case {
        const char* text;
        int letters;
    };
    // Digits, emoji, links, addresses and product codes yield no letters; "iPhone 15" keeps six
    // letters and "don't" four, so the apostrophe is not counted as a letter.
    const Case cases[] = {
        {"", 0}, {"12345", 0}, {"👍👍", 0}, {"https://shop.example.com/order/88412291", 0}, {"anna@example.org", 0},
        {"SF1234567890 A-20931 256GB", 0}, {"iPhone 15", 6}, {"ok 👍", 2}, {"don't", 4}, {"мой заказ", 8},
        {"\xff\xfe broken", 6}, // not UTF-8: the bad bytes are skipped, not fatal
    };
    for (const Case& c : cases) {
        const LanguageDetection found = detectLanguage(std::string_view(c.text));
        EXPECT_EQ(found.letters, c.letters) << c.text;
        // With no letters there is no language at all: the result is not reliable and its code is
        // empty.
        if (c.letters == 0) {
            EXPECT_FALSE(found.reliable) << c.text;
            EXPECT_EQ(found.language, "") << c.text;
        }
    }
    // A link inside a Spanish line does not pull it toward English.
    EXPECT_EQ(
        detectLanguage(std::string_view(
                           "Hola, el enlace https://shop.example.com/track?id=88412291&lang=en no funciona desde ayer"))
            .language,
        "es");
}

TEST(LanguageDetection, CodesAsTheProgramWritesThem)
{
    // Hebrew comes back as "he"; normalizeLanguageCode maps "un" to empty and a script-tagged
    // Chinese code to plain "zh".
    EXPECT_EQ(detectLanguage(std::string_view("שלום, ההזמנה שלי עדיין לא הגיעה, אפשר לבדוק מה קרה?")).language, "he");
    EXPECT_EQ(normalizeLanguageCode("un"), "");
    EXPECT_EQ(normalizeLanguageCode("zh-Hant"), "zh");
    EXPECT_EQ(normalizeLanguageCode("pt"), "pt");
}

LanguageDetection detectionOf(const char* text)
{
    return detectLanguage(std::string_view(text));
}

// No short line of the table moves a conversation, whatever its language,
// and a line that names no language moves nothing however often it comes.
TEST(ConversationLanguage, ShortLinesNeverFlipIt)
{
    // Each starting language is tried against every line, so a rule that leaned toward one
    // language would show.
    for (const char* start : {"en", "es", "ru", "ja", "ar", "de"}) {
        for (const ChatLine& line : kChatLines) {
            const LanguageDetection found = detectionOf(line.text);
            // Only long labelled lines are skipped: every short line, and every unlabelled line of
            // any length, is tried.
            if (found.letters >= kMeasuredLetters && *line.language != '\0')
                continue;
            ConversationLanguage conversation(start);
            conversation.observe(found);
            // An unlabelled line is observed twice, because two counted lines in one language
            // would switch; even twice it must move nothing.
            if (*line.language == '\0')
                conversation.observe(found);
            EXPECT_EQ(conversation.language(), start) << line.text << " (" << found.letters << " letters)";
        }
    }
}

struct StickyCase {
    const char* name;
    std::vector<const char*> lines;
    const char* expected;
};

TEST(ConversationLanguage, StickyRule)
{
    // TheOwnLanguageBreaksAHalfSwitch: the English line between two French ones cancels the first
    // French vote. ShortLinesBetweenTwoCountedOnes: the short lines do not cancel it, so the
    // second French line switches.
    const StickyCase cases[] = {
        {"EnglishUntilDetected", {}, "en"},
        {"OneLongLineSwitches", {"Hola, mi pedido todavía no ha llegado y ya pasaron dos semanas"}, "es"},
        {"ShortLinesKeepIt",
            {"Hola, mi pedido todavía no ha llegado y ya pasaron dos semanas", "ok", "👍", "12345", "iPhone 15", "thx",
                "ok 👍", "https://shop.example.com/order/1"},
            "es"},
        {"TwoFrenchSentencesSwitch",
            {"Hola, mi pedido todavía no ha llegado y ya pasaron dos semanas", "Merci pour la réponse",
                "Je préfère le rouge"},
            "fr"},
        {"OneMediumLineWaitsForASecond", {"Je préfère le rouge"}, "en"},
        {"TheOwnLanguageBreaksAHalfSwitch",
            {"Je préfère le rouge", "The red one please, thanks", "Merci beaucoup madame"}, "en"},
        {"ShortLinesBetweenTwoCountedOnes", {"Je préfère le rouge", "ok", "👍", "Merci beaucoup madame"}, "fr"},
        {"ChineseNeverSwitches", {"你好，我的订单到现在还没有收到，麻烦帮我查一下物流信息"}, "en"},
        {"LongArabicSwitches", {"مرحبا، طلبي لم يصل حتى الآن، هل يمكنكم التحقق من ذلك؟"}, "ar"},
    };
    for (const StickyCase& c : cases) {
        // A default conversation starts in English, as the case with no lines shows.
        ConversationLanguage conversation;
        for (const char* line : c.lines)
            conversation.observe(detectionOf(line));
        EXPECT_EQ(conversation.language(), c.expected) << c.name;
    }
}

TEST(ConversationLanguage, ServiceOpinionCountsOnlyWhenCld2IsUnsure)
{
    // Fifteen letters, no code and not reliable: a line CLD2 could not name.
    const LanguageDetection unsure{"", false, 15};
    ConversationLanguage conversation;
    // observe returns whether the language changed; the service's first vote changes nothing and
    // its second switches.
    EXPECT_FALSE(conversation.observe(unsure, "es"));
    EXPECT_EQ(conversation.language(), "en"); // one vote, never a long line
    EXPECT_TRUE(conversation.observe(unsure, "es"));
    EXPECT_EQ(conversation.language(), "es");

    // The service disagreeing with CLD2's own guess counts for nothing.
    ConversationLanguage other;
    // Thirty letters, with CLD2 leaning to Italian but unsure: the service naming Spanish twice
    // does not switch.
    const LanguageDetection guessed{"it", false, 30};
    other.observe(guessed, "es");
    other.observe(guessed, "es");
    EXPECT_EQ(other.language(), "en");
    // Nor does it on a short line.
    other.observe({"", false, 5}, "es");
    other.observe({"", false, 5}, "es");
    EXPECT_EQ(other.language(), "en");
}

TEST(ConversationLanguage, OperatorOverrideWins)
{
    const LanguageDetection spanish = detectionOf("Hola, mi pedido todavía no ha llegado y ya pasaron dos semanas");
    const LanguageDetection korean = detectionOf("사이즈가 작아서 교환하고 싶은데 어떻게 하면 되나요?");

    // The second argument fixes the language, and language() returns it whatever is observed.
    ConversationLanguage conversation("en", "ru");
    // Even a long Spanish line reports no change while the language is fixed.
    EXPECT_FALSE(conversation.observe(spanish));
    EXPECT_EQ(conversation.language(), "ru");
    EXPECT_EQ(conversation.detected(), "es"); // detection goes on underneath
    // Line by line too, the fixed language wins over each line's own detection.
    EXPECT_EQ(conversation.lineLanguage(korean), "ru");

    // Clearing the fixed language brings back the Spanish that detection kept meanwhile.
    conversation.setFixed({}); // back to automatic
    EXPECT_EQ(conversation.language(), "es");
    // A long, sure line gives its own language, while a short one gives the conversation's.
    EXPECT_EQ(conversation.lineLanguage(korean), "ko");
    EXPECT_EQ(conversation.lineLanguage(detectionOf("ok 👍")), "es");

    // CLD2 unsure of a line that counts: the service detects it, except in
    // an English conversation, whose requests stay as they were.
    const LanguageDetection unsure{"it", false, 16};
    // Sixteen letters with CLD2 unsure: the request leaves detection to the service.
    EXPECT_EQ(conversation.lineLanguage(unsure), kAnyLanguage);
    // A default English conversation answers English for the same line.
    EXPECT_EQ(ConversationLanguage().lineLanguage(unsure), "en");

    // Fixed to English: no observed line and no per-line request leaves English.
    ConversationLanguage english("en", "en"); // 固定英语: the old behaviour
    english.observe(spanish);
    EXPECT_EQ(english.language(), "en");
    EXPECT_EQ(english.lineLanguage(spanish), "en");
}

} // namespace
} // namespace liaison
