#include "translate/language_detection.h"

#include "text/codepage.h"

#include <cld2/public/compact_lang_det.h>
#include <malloc.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdio> // CLD2's header uses FILE without including it.

namespace liaison {
namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A word that names no language: a link, an address, or anything with a
// digit in it (order and tracking numbers, model names, amounts).
bool saysNothing(std::string_view word)
{
    if (word.find("://") != std::string_view::npos || word.starts_with("www.") || word.starts_with("WWW."))
        return true;
    const std::size_t at = word.find('@');
    if (at != std::string_view::npos && word.find('.', at) != std::string_view::npos)
        return true;
    std::size_t i = 0;
    while (i < word.size()) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(word.data()), i, word.size(), c);
        if (c >= 0 && u_isdigit(c))
            return true;
    }
    return false;
}

// The letters of a word, and the word with everything but letters, marks
// and apostrophes-within-words turned into spaces (emoji, symbols), so that
// CLD2 sees words alone.
int keepLetters(std::string_view word, std::string& out)
{
    int letters = 0;
    std::size_t i = 0;
    while (i < word.size()) {
        const std::size_t start = i;
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(word.data()), i, word.size(), c);
        if (c < 0) {
            out += ' ';
            continue;
        }
        const bool letter = u_isalpha(c);
        const int8_t type = u_charType(c);
        const bool mark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
        const bool joiner = c == 0x200C || c == 0x200D; // Persian and Indic words hold them
        if (letter)
            ++letters;
        if (letter || mark || joiner || u_ispunct(c) || c == '\'')
            out.append(word.substr(start, i - start));
        else
            out += ' ';
    }
    return letters;
}

} // namespace

// CLD2 takes some 175 KB in four blocks for each call and gives them back
// at its end; glibc then hands the top of the heap back to the system and
// the next call faults it in again. That made one detection 400-600 µs
// instead of 10-20 µs here. Keeping up to 4 MiB of free memory at the top
// of the heap (glibc's default is 128 KB) lets the blocks be used again.
void keepHeapTopForDetection()
{
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
}

std::string normalizeLanguageCode(std::string_view code)
{
    if (code == "un" || code == "xxx")
        return {};
    if (code == "iw")
        return "he";
    if (code == "zh-Hant")
        return "zh";
    if (code == "jw")
        return "jv";
    return std::string(code);
}

LanguageDetection detectLanguage(std::string_view utf8)
{
    LanguageDetection out;
    std::string kept;
    kept.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        while (i < utf8.size() && isAsciiSpace(utf8[i]))
            ++i;
        std::size_t end = i;
        while (end < utf8.size() && !isAsciiSpace(utf8[end]))
            ++end;
        const std::string_view word = utf8.substr(i, end - i);
        if (!word.empty() && !saysNothing(word)) {
            out.letters += keepLetters(word, kept);
            kept += ' ';
        }
        i = end;
    }
    if (out.letters == 0)
        return out;

    CLD2::Language top3[3];
    int percent3[3];
    double score3[3];
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::CLDHints hints{nullptr, nullptr, 0, CLD2::UNKNOWN_LANGUAGE};
    const CLD2::Language language = CLD2::ExtDetectLanguageSummaryCheckUTF8(kept.data(), static_cast<int>(kept.size()),
        /*is_plain_text=*/true, &hints, /*flags=*/0, top3, percent3, score3, nullptr, &textBytes, &reliable,
        &validPrefix);
    out.language = normalizeLanguageCode(CLD2::LanguageCode(language));
    out.reliable = reliable && !out.language.empty();
    return out;
}

LanguageDetection detectLanguage(const GbkText& text)
{
    return detectLanguage(std::string_view(gbkToUtf8(text)));
}

} // namespace liaison
