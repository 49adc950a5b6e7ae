/*
 * Translates a fixed set of customer-service phrases between eight languages and wraps the result
 * in the free endpoint's JSON answer. Every lookup goes through keyOf, which reduces both the
 * incoming text and each table entry to the same key. lookUp then scans kPhrases in table order
 * for the first equal key, in one column or in all. Service language codes are first mapped to a
 * column by phrasebookLanguage; an empty result means "search every column" for a source and
 * "cannot answer" for a target. translationAnswer runs the translation through mangle before it is
 * serialised.
 */
#include "phrasebook.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace relaysim {

namespace {

// The phrasebook's columns, in the order of Phrase::text.
constexpr std::array<std::string_view, 8> kLanguages{"en", "zh", "es", "fr", "ru", "ja", "ko", "ar"};

struct Phrase {
    // One text per language of kLanguages. The first is how an answer in
    // that language is written; every text is also a key, matched in lower
    // case without its final mark.
    std::array<const char*, kLanguages.size()> text;
};

// Row order matters: several rows share texts (谢谢, Gracias, Merci, Спасибо appear in both thank
// rows) and lookUp stops at the first matching row, so translating "谢谢" into English gives "Thank
// you", never "Thanks".
constexpr std::array<Phrase, 16> kPhrases{{
    {{"Hello", "你好", "Hola", "Bonjour", "Здравствуйте", "こんにちは", "안녕하세요", "مرحبا"}},
    {{"Hi", "嗨", "Buenas", "Salut", "Привет", "やあ", "안녕", "أهلا"}},
    {{"Thank you", "谢谢", "Gracias", "Merci", "Спасибо", "ありがとうございます", "감사합니다", "شكرا لك"}},
    {{"Thanks", "谢谢", "Gracias", "Merci", "Спасибо", "ありがとう", "고마워요", "شكرا"}},
    {{"Goodbye", "再见", "Adiós", "Au revoir", "До свидания", "さようなら", "안녕히 계세요", "مع السلامة"}},
    {{"How are you", "你好吗", "Cómo está", "Comment allez-vous", "Как дела", "お元気ですか", "잘 지내세요",
        "كيف حالك"}},
    {{"I need help", "我需要帮助", "Necesito ayuda", "J'ai besoin d'aide", "Мне нужна помощь", "助けが必要です",
        "도움이 필요해요", "أحتاج إلى مساعدة"}},
    {{"Where is my order", "我的订单在哪里", "Dónde está mi pedido", "Où est ma commande", "Где мой заказ",
        "注文した商品はどこですか", "제 주문은 어디에 있나요", "أين طلبي"}},
    {{"I want a refund", "我想要退款", "Quiero un reembolso", "Je veux un remboursement", "Я хочу вернуть деньги",
        "返金してください", "환불을 원해요", "أريد استرداد المبلغ"}},
    {{"How much does it cost", "多少钱", "Cuánto cuesta", "Combien ça coûte", "Сколько это стоит", "いくらですか",
        "얼마예요", "كم سعره"}},
    {{"Please wait a moment", "请稍等", "Espere un momento, por favor", "Veuillez patienter un instant",
        "Подождите минутку, пожалуйста", "少々お待ちください", "잠시만 기다려 주세요", "يرجى الانتظار لحظة"}},
    {{"Your order has been shipped", "您的订单已发货", "Su pedido ha sido enviado", "Votre commande a été expédiée",
        "Ваш заказ отправлен", "ご注文の商品は発送されました", "주문하신 상품이 발송되었습니다", "تم شحن طلبك"}},
    {{"Can I help you", "有什么可以帮您", "En qué puedo ayudarle", "Puis-je vous aider", "Чем могу помочь",
        "何かお手伝いできますか", "무엇을 도와드릴까요", "كيف يمكنني مساعدتك"}},
    {{"Sorry for the inconvenience", "给您带来不便，非常抱歉", "Disculpe las molestias", "Désolé pour le désagrément",
        "Извините за неудобства", "ご不便をおかけして申し訳ありません", "불편을 드려 죄송합니다", "نعتذر عن الإزعاج"}},
    {{"Yes", "是的", "Sí", "Oui", "Да", "はい", "네", "نعم"}},
    {{"No problem", "没问题", "No hay problema", "Pas de problème", "Без проблем", "問題ありません", "문제없어요",
        "لا مشكلة"}},
}};

// Strips leading and trailing bytes that std::isspace accepts, so multibyte spaces stay. When the
// text is empty or all spaces, the reverse search ends at begin, first is not before last, and an
// empty string is returned instead of a string built from a reversed range.
std::string trimmed(const std::string& text)
{
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto first = std::find_if(text.begin(), text.end(), notSpace);
    auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

bool startsWith(const std::string& text, std::string_view mark)
{
    return text.size() >= mark.size() && text.compare(0, mark.size(), mark) == 0;
}

bool endsWith(const std::string& text, std::string_view mark)
{
    return text.size() >= mark.size() && text.compare(text.size() - mark.size(), mark.size(), mark) == 0;
}

// The text as a key: lower case in every script, without the marks that
// open or close a sentence.
std::string keyOf(const std::string& text)
{
    static constexpr std::array<std::string_view, 2> opening{"¿", "¡"};
    static constexpr std::array<std::string_view, 8> closing{".", "?", "!", "。", "？", "！", "؟", "…"};
    std::string key = trimmed(text);
    // At most one opening and one closing mark is removed: "¡Hola!" keys as "hola", but "Hello!?"
    // loses only the "?" and keys as "hello!", which matches no row.
    for (std::string_view mark : opening) {
        if (startsWith(key, mark)) {
            key.erase(0, mark.size());
            break;
        }
    }
    for (std::string_view mark : closing) {
        if (endsWith(key, mark)) {
            key.erase(key.size() - mark.size());
            break;
        }
    }
    std::string lower;
    // Trimmed again because removing a mark can expose a space, as in "Merci !". Lower-casing uses
    // ICU's root locale, so Cyrillic and accented Latin fold too, while scripts without case pass
    // unchanged.
    icu::UnicodeString::fromUTF8(trimmed(key)).toLower(icu::Locale::getRoot()).toUTF8String(lower);
    return lower;
}

// Byte-wise lower case, enough to compare codes against the ASCII entries of kServiceCodes and
// kLanguages.
std::string lowerAscii(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Gives the index of language in kLanguages, or kLanguages.size() when it is absent; every caller
// treats that past-the-end value as "no column".
std::size_t columnOf(std::string_view language)
{
    return static_cast<std::size_t>(std::find(kLanguages.begin(), kLanguages.end(), language) - kLanguages.begin());
}

// A lookup result; the defaults, a null phrase and column kLanguages.size(), mean no match.
struct Match {
    const Phrase* phrase = nullptr;
    std::size_t column = kLanguages.size();
};

// The phrase the text is, looked up in one column, or in all when the
// column is unknown.
Match lookUp(const std::string& text, std::size_t column)
{
    const std::string key = keyOf(text);
    for (const Phrase& phrase : kPhrases) {
        for (std::size_t c = 0; c < kLanguages.size(); ++c) {
            // Phrases are the outer loop, so the first matching row wins even when a later row
            // matches in a lower column. The table's keys are recomputed on every call.
            if ((column == kLanguages.size() || c == column) && keyOf(phrase.text[c]) == key)
                return {&phrase, c};
        }
    }
    return {};
}

} // namespace

std::string phrasebookLanguage(const std::string& serviceCode)
{
    // Case is ignored first: "ZH-Hans" becomes "zh-hans" and maps to "zh". A code that already
    // names a column, like "KO", falls through the table and is returned as "ko". "auto" or
    // "zh-tw" match neither and give an empty string.
    const std::string code = lowerAscii(serviceCode);
    static const std::array<std::pair<std::string_view, std::string_view>, 9> kServiceCodes{
        {{"zh-cn", "zh"}, {"zh-hans", "zh"}, {"en-us", "en"}, {"en-gb", "en"}, {"spa", "es"}, {"fra", "fr"},
            {"jp", "ja"}, {"kor", "ko"}, {"ara", "ar"}}};
    for (const auto& [service, language] : kServiceCodes) {
        if (code == service)
            return std::string(language);
    }
    return columnOf(code) < kLanguages.size() ? code : std::string();
}

std::string detectPhraseLanguage(const std::string& text)
{
    const Match match = lookUp(text, kLanguages.size());
    // Searches every column, so the first row and column that match decide: "Merci" reports "fr".
    return match.phrase ? std::string(kLanguages[match.column]) : std::string();
}

std::string translatePhrase(
    const std::string& text, const std::string& sourceLanguage, const std::string& targetLanguage)
{
    // Nothing to translate gives nothing back, as a real service does.
    if (trimmed(text).empty())
        return {};
    // An unknown source becomes kLanguages.size() and lookUp searches all columns. So "¿Dónde está
    // mi pedido?" with source "auto" and target "ZH" matches the Spanish column and returns
    // "我的订单在哪里", the table's text without the input's marks.
    const std::size_t target = columnOf(phrasebookLanguage(targetLanguage));
    const Match match = lookUp(text, columnOf(phrasebookLanguage(sourceLanguage)));
    // An unknown phrase and an unknown target both return the input unchanged behind the prefix,
    // so any placeholders in it remain for mangle to work on.
    if (!match.phrase || target >= kLanguages.size())
        return "[untranslated] " + text;
    return match.phrase->text[target];
}

std::string translatePhrase(const std::string& text, const std::string& sourceLanguage)
{
    // Only the exact lower-case "en" counts as English; "EN" or "en-US" are treated as Chinese
    // sources, so English text then matches nothing in the zh column.
    const bool fromEnglish = sourceLanguage == "en";
    return translatePhrase(text, fromEnglish ? "en" : "zh", fromEnglish ? "zh" : "en");
}

std::string translationAnswer(
    const std::string& text, const std::string& sourceLanguage, const std::string& targetLanguage, Mangling mangling)
{
    using nlohmann::json;
    // A named source is answered as named; "auto" with what the phrase is.
    std::string detected = sourceLanguage;
    // A source code the phrasebook knows is echoed exactly as given, so "spa" stays "spa".
    // Otherwise the phrase decides, with "zh" reported as "zh-CN" and an unrecognised phrase
    // reported as "en".
    if (phrasebookLanguage(sourceLanguage).empty()) {
        detected = detectPhraseLanguage(text);
        if (detected == "zh")
            detected = "zh-CN";
        if (detected.empty())
            detected = "en";
    }
    const json segment = json::array(
        {mangle(translatePhrase(text, sourceLanguage, targetLanguage), mangling), text, nullptr, nullptr, 1});
    const json answer = json::array({json::array({segment}), nullptr, detected});
    // The replace handler turns invalid UTF-8 from the input into replacement characters instead
    // of letting dump throw.
    return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string translationAnswer(const std::string& text, const std::string& sourceLanguage)
{
    const bool fromEnglish = sourceLanguage == "en";
    // Mangling is left at its default, None.
    return translationAnswer(text, sourceLanguage, fromEnglish ? "zh-CN" : "en");
}

} // namespace relaysim
