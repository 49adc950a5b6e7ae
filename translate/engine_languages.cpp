/*
 * Maps the program's language codes to each engine's codes for the customer's side of a route.
 * Each EngineLanguages holds rows of three C strings. The built-in tables point at string literals
 * and live as function-local statics, while a table learnt from a LibreTranslate server keeps its
 * strings in a shared deque that its rows point into. Lookups match case-insensitively and drop a
 * region subtag on a second try. offers picks the source or target column by direction and writes
 * a log reason naming the language in English. libreTranslateLanguagesFrom parses a server's
 * language list into a learnt table.
 */
#include "translate/engine_languages.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace liaison {
namespace {

// Folds ASCII A–Z only, so other bytes must match exactly; strings of different lengths never
// match.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// The language's English name for the log, from ICU ("Vietnamese").
std::string englishName(std::string_view language)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language), status);
    // Falls back to the code itself when ICU rejects the tag or gives an empty name, so the log
    // always names something.
    if (U_FAILURE(status) || locale.isBogus())
        return std::string(language);
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale::getEnglish(), name);
    std::string utf8;
    name.toUTF8String(utf8);
    return utf8.empty() ? std::string(language) : utf8;
}

// A language whose codes are the same everywhere: ISO 639-1 both ways.
EngineLanguage same(const char* code)
{
    return {code, code, code};
}

} // namespace

EngineLanguages::EngineLanguages(const char* engine, std::vector<EngineLanguage> rows)
    : m_engine(engine)
    , m_rows(std::move(rows))
{
}

EngineLanguages EngineLanguages::learnt(const char* engine, const std::vector<LearntEngineLanguage>& rows)
{
    // Rows start empty and are filled below, so they can point into `codes`.
    EngineLanguages table(engine, std::vector<EngineLanguage>{});
    auto codes = std::make_shared<std::deque<std::string>>();
    // A deque's elements stay where they are as it grows: the rows point into them.
    const auto keep = [&codes](const std::string& code) -> const char* {
        if (code.empty())
            return nullptr;
        codes->push_back(code);
        return codes->back().c_str();
    };
    for (const LearntEngineLanguage& row : rows)
        table.m_rows.push_back({keep(row.language), keep(row.source), keep(row.target)});
    // Copying or moving the table copies only the shared_ptr, never the deque, so the row pointers
    // stay valid in every copy.
    table.m_codes = std::move(codes);
    return table;
}

const EngineLanguage* EngineLanguages::find(std::string_view language) const
{
    // Two passes at most: the whole code first, then the part before its first dash. In the DeepL
    // table, "pt-BR" misses on pass 0, becomes "pt" and finds {"pt","PT","PT-BR"}; "pt-PT" matches
    // its own row on pass 0.
    for (int pass = 0; pass < 2; ++pass) {
        for (const EngineLanguage& row : m_rows)
            if (equalsIgnoringCase(row.language, language))
                return &row;
        // "pt-BR" as "pt", "zh-TW" as "zh".
        const std::size_t dash = language.find('-');
        if (dash == std::string_view::npos)
            break;
        language = language.substr(0, dash);
    }
    return nullptr;
}

std::optional<std::string> EngineLanguages::sourceCode(std::string_view language) const
{
    // A found row with an empty-string code, such as DeepL's kAnyLanguage source, yields an empty
    // string rather than nullopt.
    const EngineLanguage* row = find(language);
    if (!row || !row->source)
        return std::nullopt;
    return std::string(row->source);
}

std::optional<std::string> EngineLanguages::targetCode(std::string_view language) const
{
    // Rows with a null target, such as every kAnyLanguage row, are never a target.
    const EngineLanguage* row = find(language);
    if (!row || !row->target)
        return std::nullopt;
    return std::string(row->target);
}

bool EngineLanguages::offers(const TranslationRoute& route, std::string* why) const
{
    // Into Chinese the customer's language is the source; out of Chinese it is the target. DeepL
    // asked for "vi" from Chinese finds no row, and `why` becomes "DeepL: no Vietnamese from
    // Chinese".
    const bool offered
        = route.toChinese() ? sourceCode(route.language).has_value() : targetCode(route.language).has_value();
    if (!offered && why)
        *why = std::string(m_engine) + ": no " + englishName(route.language)
            + (route.toChinese() ? " to Chinese" : " from Chinese");
    return offered;
}

// Exact case-insensitive match on source codes, with no region fallback; the first matching row
// wins. DeepL's "PT" is shared by "pt" and "pt-PT", and "pt" comes first.
std::string EngineLanguages::languageOf(std::string_view engineCode) const
{
    // The kAnyLanguage row is no language: a service echoing "auto" named none.
    for (const EngineLanguage& row : m_rows)
        if (row.source && row.target && equalsIgnoringCase(row.source, engineCode))
            return row.language;
    return {};
}

std::vector<std::string> EngineLanguages::languages() const
{
    // Rows with both codes only; for DeepL this lists both "no" and "nb", and leaves out
    // kAnyLanguage because its target is null.
    std::vector<std::string> out;
    for (const EngineLanguage& row : m_rows)
        if (row.source && row.target)
            out.emplace_back(row.language);
    return out;
}

const EngineLanguages& googleLanguages()
{
    // The free endpoint's codes are ISO 639-1 but for a few old ones.
    static const EngineLanguages table("Google", [] {
        // Built once by an immediately invoked lambda: the same-code languages first, then the
        // rows whose Google codes differ from the program's, such as "he" sent as "iw".
        std::vector<EngineLanguage> rows;
        for (const char* code : {"en", "es", "fr", "de", "it", "pt", "ru", "uk", "pl", "nl", "tr", "ar", "fa", "ja",
                 "ko", "vi", "th", "id", "hi", "ms", "bn", "ur", "ta", "te", "mr", "ne", "si", "km", "lo", "my", "el",
                 "cs", "sk", "sl", "hr", "sr", "bs", "bg", "ro", "hu", "sv", "da", "no", "fi", "et", "lv", "lt", "is",
                 "ga", "cy", "ca", "gl", "eu", "sq", "mk", "be", "ka", "hy", "az", "kk", "uz", "ky", "tg", "mn", "af",
                 "sw", "am", "so", "ha", "yo", "ig", "zu", "xh", "mg", "ps", "ku", "sd", "pa", "gu", "kn", "ml", "lb",
                 "mt", "eo", "la", "ht", "haw", "sm", "mi", "yi", "su"})
            rows.push_back(same(code));
        rows.push_back({"he", "iw", "iw"});
        rows.push_back({kAnyLanguage, "auto", nullptr});
        rows.push_back({"jv", "jw", "jw"});
        rows.push_back({"tl", "tl", "tl"});
        return rows;
    }());
    return table;
}

const EngineLanguages& deeplLanguages()
{
    // Several program codes can share one DeepL source code while their targets differ ("pt" and
    // "pt-PT" are both PT); "no" and "nb" both map to NB.
    static const EngineLanguages table("DeepL",
        {
            {"en", "EN", "EN-US"}, {"pt", "PT", "PT-BR"}, {"pt-PT", "PT", "PT-PT"}, {"en-GB", "EN", "EN-GB"},
            {"es", "ES", "ES"}, {"fr", "FR", "FR"}, {"de", "DE", "DE"}, {"it", "IT", "IT"}, {"nl", "NL", "NL"},
            {"pl", "PL", "PL"}, {"ru", "RU", "RU"}, {"uk", "UK", "UK"}, {"tr", "TR", "TR"}, {"ar", "AR", "AR"},
            {"ja", "JA", "JA"}, {"ko", "KO", "KO"}, {"id", "ID", "ID"}, {"el", "EL", "EL"}, {"cs", "CS", "CS"},
            {"sk", "SK", "SK"}, {"sl", "SL", "SL"}, {"bg", "BG", "BG"}, {"ro", "RO", "RO"}, {"hu", "HU", "HU"},
            {"sv", "SV", "SV"}, {"da", "DA", "DA"}, {"fi", "FI", "FI"}, {"et", "ET", "ET"}, {"lv", "LV", "LV"},
            {"lt", "LT", "LT"}, {"nb", "NB", "NB"}, {"no", "NB", "NB"},
            {kAnyLanguage, "", nullptr}, // no source_lang at all
        });
    return table;
}

const EngineLanguages& baiduLanguages()
{
    // Only the listed languages are offered; any other code, and any region variant of one, is
    // refused.
    static const EngineLanguages table("Baidu",
        {
            {"en", "en", "en"},
            {"ja", "jp", "jp"},
            {"ko", "kor", "kor"},
            {"fr", "fra", "fra"},
            {"es", "spa", "spa"},
            {"th", "th", "th"},
            {"ar", "ara", "ara"},
            {"ru", "ru", "ru"},
            {"pt", "pt", "pt"},
            {"de", "de", "de"},
            {"it", "it", "it"},
            {"el", "el", "el"},
            {"nl", "nl", "nl"},
            {"pl", "pl", "pl"},
            {"bg", "bul", "bul"},
            {"et", "est", "est"},
            {"da", "dan", "dan"},
            {"fi", "fin", "fin"},
            {"cs", "cs", "cs"},
            {"ro", "rom", "rom"},
            {"sl", "slo", "slo"},
            {"sv", "swe", "swe"},
            {"hu", "hu", "hu"},
            {"vi", "vie", "vie"},
            {kAnyLanguage, "auto", nullptr},
        });
    return table;
}

const EngineLanguages& libreTranslateLanguages()
{
    static const EngineLanguages table("LibreTranslate", [] {
        std::vector<EngineLanguage> rows;
        // Both "no" and "nb" send "nb".
        for (const char* code : {"en", "es", "fr", "de", "it", "pt", "ru", "uk", "pl", "nl", "tr", "ar", "he", "fa",
                 "ja", "ko", "vi", "th", "id", "hi", "ms", "ur", "bn", "az", "ca", "cs", "da", "el", "eo", "et", "fi",
                 "ga", "hu", "lt", "lv", "sk", "sl", "sq", "sv", "tl", "bg", "ro"})
            rows.push_back(same(code));
        rows.push_back({"no", "nb", "nb"});
        rows.push_back({"nb", "nb", "nb"});
        rows.push_back({kAnyLanguage, "auto", nullptr});
        return rows;
    }());
    return table;
}

std::optional<EngineLanguages> libreTranslateLanguagesFrom(std::string_view answer, std::string_view chineseCode)
{
    // Parsing does not throw: malformed JSON gives a discarded value, which fails is_array. Any
    // malformed entry below rejects the whole answer rather than being skipped.
    const auto list = nlohmann::json::parse(answer, nullptr, /*allow_exceptions=*/false);
    if (!list.is_array() || list.empty())
        return std::nullopt;
    struct Served {
        std::string code;
        std::vector<std::string> targets;
    };
    std::vector<Served> served;
    const std::vector<std::string>* chineseTargets = nullptr;
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("code") || !entry["code"].is_string() || !entry.contains("targets")
            || !entry["targets"].is_array())
            return std::nullopt;
        Served language{entry["code"].get<std::string>(), {}};
        for (const auto& target : entry["targets"]) {
            if (!target.is_string())
                return std::nullopt;
            language.targets.push_back(target.get<std::string>());
        }
        if (language.code.empty())
            return std::nullopt;
        served.push_back(std::move(language));
    }
    const auto isChinese = [chineseCode](std::string_view code) { return equalsIgnoringCase(code, chineseCode); };
    // If several entries match chineseCode, the targets of the last one are used.
    for (const Served& language : served)
        if (isChinese(language.code))
            chineseTargets = &language.targets;
    // A language is a target only when the Chinese entry lists it; with no Chinese entry, nothing
    // is a target.
    const auto intoFromChinese = [&](const std::string& code) {
        return chineseTargets
            && std::any_of(chineseTargets->begin(), chineseTargets->end(),
                [&](const std::string& target) { return equalsIgnoringCase(target, code); });
    };

    std::vector<LearntEngineLanguage> rows;
    for (const Served& language : served) {
        // Chinese in any form is the operator's side, never the customer's.
        const std::string_view primary = std::string_view(language.code).substr(0, language.code.find('-'));
        if (equalsIgnoringCase(primary, chineseCode.substr(0, chineseCode.find('-')))
            || equalsIgnoringCase(language.code, kAnyLanguage))
            continue;
        // With chineseCode "zh", {"code":"es","targets":["en","zh"]} makes "es" a source; it is
        // also a target only if the "zh" entry lists "es".
        const bool source = std::any_of(language.targets.begin(), language.targets.end(), isChinese);
        const bool target = intoFromChinese(language.code);
        if (!source && !target)
            continue;
        // An empty code marks the missing direction, which learnt turns into null.
        LearntEngineLanguage row{language.code, source ? language.code : "", target ? language.code : ""};
        rows.push_back(row);
        // The program's Norwegian is "no", the server's Bokmål "nb".
        if (equalsIgnoringCase(language.code, "nb")) {
            // The row already pushed is a copy, so this adds a second row under "no" with the same
            // server codes.
            row.language = "no";
            rows.push_back(std::move(row));
        }
    }
    // The auto source row is added only when some language can go into Chinese. When every entry
    // is filtered out, the result is an empty table, not nullopt.
    if (std::any_of(rows.begin(), rows.end(), [](const LearntEngineLanguage& row) { return !row.source.empty(); }))
        rows.push_back({kAnyLanguage, "auto", ""});
    return EngineLanguages::learnt("LibreTranslate", rows);
}

} // namespace liaison
