#include "translate/protected_spans.h"

#include "translate/phone_numbers.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <unordered_map>

namespace liaison {

namespace {

// The text as code points, each with the byte where it starts; one more
// entry at the end holds the text's length.
struct CodePoints {
    std::vector<UChar32> cp;
    std::vector<std::size_t> at;
    std::size_t size() const { return cp.size(); }
};

CodePoints decode(std::string_view utf8)
{
    CodePoints out;
    out.cp.reserve(utf8.size());
    out.at.reserve(utf8.size() + 1);
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        out.at.push_back(static_cast<std::size_t>(i));
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.cp.push_back(c < 0 ? 0xFFFD : c);
    }
    out.at.push_back(utf8.size());
    return out;
}

bool isAsciiLetter(UChar32 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Most of a chat line is ASCII or CJK, neither of which needs ICU's tables:
// no decimal digit lies between U+2E80 and U+9FFF.
bool mayBeNonAsciiDigit(UChar32 c)
{
    return c >= 0x80 && (c < 0x2E80 || c > 0x9FFF);
}
// A decimal digit of any script: Arabic-Indic and full-width digits too.
bool isDigit(UChar32 c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return mayBeNonAsciiDigit(c) && u_isdigit(c);
}
// The digit's value, or -1 for anything that is not a decimal digit.
int digitValue(UChar32 c)
{
    if (c < 0x80)
        return c >= '0' && c <= '9' ? c - '0' : -1;
    return isDigit(c) ? u_charDigitValue(c) : -1;
}
// ASCII letters folded to lower case, everything else as it is.
UChar32 foldAscii(UChar32 c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}
bool isCodeChar(UChar32 c)
{
    return isAsciiLetter(c) || isDigit(c);
}
bool isSpace(UChar32 c)
{
    return c == ' ' || c == 0x00A0 || c == 0x3000;
}

struct Candidate {
    std::size_t first = 0; // code point indices, [first, last)
    std::size_t last = 0;
    SpanKind kind = SpanKind::Number;
    std::string restored; // empty: the span's own text
};

class Finder {
public:
    Finder(std::string_view utf8, const CodePoints& text)
        : m_utf8(utf8)
        , m_text(text)
        , m_taken(text.size(), false)
    {
    }

    // Accepts a candidate unless it overlaps one accepted before: the kinds
    // are offered in the order of their priority.
    void offer(Candidate c)
    {
        if (c.first >= c.last)
            return;
        for (std::size_t i = c.first; i < c.last; ++i)
            if (m_taken[i])
                return;
        std::fill(m_taken.begin() + static_cast<std::ptrdiff_t>(c.first),
            m_taken.begin() + static_cast<std::ptrdiff_t>(c.last), true);
        m_accepted.push_back(std::move(c));
    }

    bool taken(std::size_t i) const { return m_taken[i]; }

    // Keeps the candidate's text whatever was accepted there: the spans it
    // overlaps and it become one span of its kind, unless one of them holds
    // it whole already (a span of the very same text takes its kind).
    void keepWhole(Candidate c)
    {
        std::size_t first = c.first, last = c.last;
        auto overlaps = [&](const Candidate& a) { return a.first < c.last && c.first < a.last; };
        for (Candidate& a : m_accepted) {
            if (!overlaps(a))
                continue;
            if (a.first == c.first && a.last == c.last && a.restored.empty())
                a.kind = c.kind;
            if (a.first <= c.first && c.last <= a.last)
                return;
            first = std::min(first, a.first);
            last = std::max(last, a.last);
        }
        std::erase_if(m_accepted, overlaps);
        std::fill(m_taken.begin() + static_cast<std::ptrdiff_t>(first),
            m_taken.begin() + static_cast<std::ptrdiff_t>(last), true);
        m_accepted.push_back({first, last, c.kind, {}});
    }

    std::vector<ProtectedSpan> spans()
    {
        std::sort(m_accepted.begin(), m_accepted.end(),
            [](const Candidate& a, const Candidate& b) { return a.first < b.first; });
        std::vector<ProtectedSpan> out;
        out.reserve(m_accepted.size());
        for (Candidate& c : m_accepted) {
            ProtectedSpan span;
            span.begin = m_text.at[c.first];
            span.end = m_text.at[c.last];
            span.kind = c.kind;
            span.restored = c.restored.empty() ? std::string(m_utf8.substr(span.begin, span.end - span.begin))
                                               : std::move(c.restored);
            out.push_back(std::move(span));
        }
        return out;
    }

private:
    std::string_view m_utf8;
    const CodePoints& m_text;
    std::vector<bool> m_taken;
    std::vector<Candidate> m_accepted;
};

bool startsWithAt(const CodePoints& t, std::size_t i, std::u32string_view word, bool ignoreCase)
{
    if (i + word.size() > t.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const UChar32 c = ignoreCase ? foldAscii(t.cp[i + k]) : t.cp[i + k];
        if (c != static_cast<UChar32>(word[k]))
            return false;
    }
    return true;
}

// A character that ends a link when it is the link's last: sentence
// punctuation and closing brackets belong to the text around it.
bool trailsLink(UChar32 c)
{
    static constexpr std::u32string_view trailing = U".,;:!?)]}'\"。，；：！？）》」』】";
    return trailing.find(static_cast<char32_t>(c)) != std::u32string_view::npos;
}

bool endsLink(UChar32 c)
{
    return isSpace(c) || c < 0x20 || c == '<' || c == '>' || c == '"' || c >= 0x2E80; // CJK and beyond
}

void findLinks(const CodePoints& t, Finder& finder)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        const UChar32 first = foldAscii(t.cp[i]);
        if ((first != 'h' && first != 'w') || (i > 0 && isCodeChar(t.cp[i - 1])))
            continue;
        if (!startsWithAt(t, i, U"http://", true) && !startsWithAt(t, i, U"https://", true)
            && !startsWithAt(t, i, U"www.", true))
            continue;
        std::size_t j = i;
        while (j < t.size() && !endsLink(t.cp[j]))
            ++j;
        while (j > i && trailsLink(t.cp[j - 1]))
            --j;
        if (j - i > 8) {
            finder.offer({i, j, SpanKind::Url, {}});
            i = j;
        }
    }
}

bool isLocalPart(UChar32 c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainPart(UChar32 c)
{
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

void findEmails(const CodePoints& t, Finder& finder)
{
    for (std::size_t at = 0; at < t.size(); ++at) {
        if (t.cp[at] != '@' || finder.taken(at))
            continue;
        std::size_t first = at;
        while (first > 0 && isLocalPart(t.cp[first - 1]))
            --first;
        while (first < at && t.cp[first] == '.')
            ++first;
        std::size_t last = at + 1;
        while (last < t.size() && isDomainPart(t.cp[last]))
            ++last;
        while (last > at + 1 && (t.cp[last - 1] == '.' || t.cp[last - 1] == '-'))
            --last;
        // The domain needs a dot and a top level of two letters or more.
        std::size_t dot = last;
        for (std::size_t k = at + 1; k < last; ++k)
            if (t.cp[k] == '.')
                dot = k;
        if (first == at || dot == last || last - dot < 3)
            continue;
        bool letters = true;
        for (std::size_t k = dot + 1; k < last; ++k)
            letters = letters && isAsciiLetter(t.cp[k]);
        if (letters)
            finder.offer({first, last, SpanKind::Email, {}});
    }
}

// Our own placeholder's shape, as the engines may return it: "{", spaces,
// digits, spaces, "}", either bracket also full-width. Returns the index
// after it, or `i` when there is none at `i`.
std::size_t bracePlaceholderEnd(const CodePoints& t, std::size_t i, unsigned* number)
{
    if (i >= t.size() || (t.cp[i] != '{' && t.cp[i] != 0xFF5B))
        return i;
    std::size_t j = i + 1;
    while (j < t.size() && isSpace(t.cp[j]))
        ++j;
    unsigned value = 0;
    std::size_t digits = 0;
    while (j < t.size() && digitValue(t.cp[j]) >= 0 && digits < 6) {
        value = value * 10 + static_cast<unsigned>(digitValue(t.cp[j]));
        ++j;
        ++digits;
    }
    if (digits == 0)
        return i;
    while (j < t.size() && isSpace(t.cp[j]))
        ++j;
    if (j >= t.size() || (t.cp[j] != '}' && t.cp[j] != 0xFF5D))
        return i;
    if (number)
        *number = value;
    return j + 1;
}

// The code point starting at byte j of well-formed or malformed UTF-8, read
// as decode() reads it; *after is where the next one starts.
UChar32 codePointAt(std::string_view utf8, std::size_t j, std::size_t* after)
{
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    auto k = static_cast<int32_t>(j);
    UChar32 c;
    U8_NEXT(s, k, static_cast<int32_t>(utf8.size()), c);
    *after = static_cast<std::size_t>(k);
    return c < 0 ? 0xFFFD : c;
}

// bracePlaceholderEnd() on the bytes: `i` must start a code point. Returns
// the byte after the placeholder, or `i`.
std::size_t bracePlaceholderEndIn(std::string_view s, std::size_t i, unsigned* number)
{
    std::size_t next = 0;
    if (i >= s.size())
        return i;
    UChar32 c = codePointAt(s, i, &next);
    if (c != '{' && c != 0xFF5B)
        return i;
    std::size_t j = next;
    while (j < s.size() && isSpace(codePointAt(s, j, &next)))
        j = next;
    unsigned value = 0;
    std::size_t digits = 0;
    int digit = 0;
    while (j < s.size() && digits < 6 && (digit = digitValue(codePointAt(s, j, &next))) >= 0) {
        value = value * 10 + static_cast<unsigned>(digit);
        j = next;
        ++digits;
    }
    if (digits == 0)
        return i;
    while (j < s.size() && isSpace(codePointAt(s, j, &next)))
        j = next;
    if (j >= s.size())
        return i;
    c = codePointAt(s, j, &next);
    if (c != '}' && c != 0xFF5D)
        return i;
    *number = value;
    return next;
}

void findPlaceholderLookalikes(const CodePoints& t, Finder& finder)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::size_t end = bracePlaceholderEnd(t, i, nullptr);
        if (end != i) {
            finder.offer({i, end, SpanKind::Placeholder, {}});
            i = end - 1;
        } else if (t.cp[i] == '<' && startsWithAt(t, i, U"<x", false)) {
            // Tags of the XML style: protected so an answer never holds one
            // the text had of its own.
            std::size_t j = i;
            while (j < t.size() && t.cp[j] != '>')
                ++j;
            if (j < t.size())
                finder.offer({i, j + 1, SpanKind::Placeholder, {}});
        }
    }
}

bool isTermBoundary(const CodePoints& t, std::size_t i)
{
    return i >= t.size() || !isCodeChar(t.cp[i]);
}

void findTerms(const CodePoints& t, const std::vector<FixedTerm>& terms, Finder& finder)
{
    // Longest terms first, so "Mi Band 8 Pro" wins over "Mi Band 8".
    std::vector<std::pair<std::u32string, const FixedTerm*>> sought;
    for (const FixedTerm& term : terms) {
        const CodePoints cps = decode(term.source);
        std::u32string folded;
        for (UChar32 c : cps.cp)
            folded += static_cast<char32_t>(foldAscii(c));
        if (!folded.empty())
            sought.emplace_back(std::move(folded), &term);
    }
    std::stable_sort(
        sought.begin(), sought.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [word, term] : sought) {
        const bool wordLike = isCodeChar(static_cast<UChar32>(word.front()));
        const bool wordEnd = isCodeChar(static_cast<UChar32>(word.back()));
        const auto head = static_cast<UChar32>(word.front());
        for (std::size_t i = 0; i + word.size() <= t.size(); ++i) {
            if (foldAscii(t.cp[i]) != head || !startsWithAt(t, i, word, true))
                continue;
            if (wordLike && i > 0 && !isTermBoundary(t, i - 1))
                continue;
            if (wordEnd && !isTermBoundary(t, i + word.size()))
                continue;
            finder.offer({i, i + word.size(), SpanKind::Term, term->target});
        }
    }
}

bool mayBeInPhone(UChar32 c)
{
    return isDigit(c) || c == '+' || c == '(' || c == ')' || c == '-' || c == '.' || c == '/' || c == ' ';
}

// Whether a stretch of digits and their punctuation is one valid phone
// number. The answer depends on the stretch alone; a parse costs some 20 µs
// (the library's regular expressions), and the same numbers are asked about
// again and again (every pause in typing sends the whole reply, and its
// back-translation holds the same numbers), so each thread keeps the last
// few hundred answers.
// What the library is given for a stretch (digits of any script and
// "+()-./ "): its "+" signs and its digits in ASCII, which the library
// parses about a third faster and reads exactly as the whole stretch. It
// drops the leading brackets, keeps a run of leading "+", reads only the
// digits after it, and never finds an extension in such characters; the
// one difference is a "+" after anything else, which makes the stretch no
// number at all, so such a stretch is given as it is (as is one longer than
// the library reads).
std::string textToParse(const CodePoints& t, std::size_t first, std::size_t last, std::string_view stretch)
{
    std::string out;
    out.reserve(last - first);
    std::size_t k = first;
    while (k < last && t.cp[k] == '(')
        ++k;
    while (k < last && t.cp[k] == '+') {
        out += '+';
        ++k;
    }
    for (; k < last; ++k) {
        if (t.cp[k] == '+' || stretch.size() > 250)
            return std::string(stretch);
        const int digit = digitValue(t.cp[k]);
        if (digit >= 0)
            out += static_cast<char>('0' + digit);
    }
    return out;
}

enum class Verdict { NotPhone, Phone, Unknown };

Verdict judgePhoneNumber(const CodePoints& t, std::size_t first, std::size_t last, const std::string& stretch,
    bool international, bool chinese, bool american)
{
    constexpr std::size_t kRemembered = 256;
    thread_local std::unordered_map<std::string, Verdict> answers;
    if (const auto it = answers.find(stretch); it != answers.end())
        return it->second;

    const std::string toParse = textToParse(t, first, last, stretch);
    Verdict verdict = Verdict::NotPhone;
    for (const char* region : {"CN", "US"}) {
        if (!international && !(region[0] == 'C' ? chinese : american))
            continue;
        const std::optional<bool> valid = isValidPhoneNumber(toParse, region);
        if (!valid.has_value() || *valid) {
            verdict = valid.has_value() ? Verdict::Phone : Verdict::Unknown;
            break;
        }
        if (international)
            break; // the "+" names the country; the region is not read
    }
    if (answers.size() >= kRemembered)
        answers.clear();
    answers.emplace(stretch, verdict);
    return verdict;
}

bool isJoiner(UChar32 c)
{
    return c == '-' || c == '_' || c == '/' || c == '.' || c == ',';
}

// A stretch of a phone's shape that could not be judged (no phone module)
// goes to `unjudged`, to be kept whole once the rest is found.
void findPhones(std::string_view utf8, const CodePoints& t, Finder& finder, std::vector<Candidate>* unjudged)
{
    // Each stretch of digits and their punctuation that holds seven digits
    // or more is asked whether it is one valid number: far quicker than the
    // library's matcher over the whole text, which tries every position.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!isDigit(t.cp[i]) && t.cp[i] != '+' && t.cp[i] != '(')
            continue;
        std::size_t end = i, digits = 0;
        while (end < t.size() && mayBeInPhone(t.cp[end]))
            digits += isDigit(t.cp[end++]) ? 1 : 0;
        std::size_t last = end;
        while (last > i && !isDigit(t.cp[last - 1]))
            --last;
        if (digits >= 7 && digits <= 17 && last > i) {
            // Without a "+", only the shapes of a Chinese or a North American
            // number are worth a parse: the rest are order numbers.
            std::size_t d = i;
            while (!isDigit(t.cp[d]))
                ++d;
            const int lead = digitValue(t.cp[d]);
            const bool international = t.cp[i] == '+';
            const bool chinese = lead == 0 || (lead == 1 && digits == 11);
            const bool american = (digits == 10 && lead >= 2) || (digits == 11 && lead == 1);
            if (!international && !chinese && !american) {
                i = end;
                continue;
            }
            const std::string stretch(utf8.substr(t.at[i], t.at[last] - t.at[i]));
            const Verdict verdict = judgePhoneNumber(t, i, last, stretch, international, chinese, american);
            if (verdict == Verdict::Phone)
                finder.offer({i, last, SpanKind::Phone, {}});
            else if (verdict == Verdict::Unknown)
                unjudged->push_back({i, last, SpanKind::Phone, {}});
        }
        i = end;
    }
}

// A code or number: letters and digits, joined by single "-", "_", "/",
// ".", "," or (between groups of three digits or more) single spaces.
std::size_t codeEnd(const CodePoints& t, std::size_t i, std::size_t* digits, std::size_t* letters)
{
    std::size_t j = i;
    std::size_t groupDigits = 0;
    while (j < t.size()) {
        const UChar32 c = t.cp[j];
        if (isCodeChar(c)) {
            if (isDigit(c)) {
                ++*digits;
                ++groupDigits;
            } else {
                ++*letters;
                groupDigits = 0;
            }
            ++j;
            continue;
        }
        const bool joins = j + 1 < t.size() && isCodeChar(t.cp[j + 1]) && j > i && isCodeChar(t.cp[j - 1]);
        if (joins && isJoiner(c)) {
            groupDigits = 0;
            ++j;
            continue;
        }
        if (joins && c == ' ' && groupDigits >= 3 && j + 3 < t.size() && isDigit(t.cp[j + 1]) && isDigit(t.cp[j + 2])
            && isDigit(t.cp[j + 3])) {
            groupDigits = 0;
            ++j;
            continue;
        }
        break;
    }
    return j;
}

constexpr std::array<std::u32string_view, 8> kCurrencyBefore = {U"US$", U"HK$", U"$", U"€", U"£", U"¥", U"￥", U"RMB"};
constexpr std::array<std::u32string_view, 12> kCurrencyAfter
    = {U"USD", U"EUR", U"GBP", U"CNY", U"RMB", U"JPY", U"HKD", U"美元", U"欧元", U"英镑", U"元", U"块"};

void findNumbersAndAmounts(const CodePoints& t, Finder& finder)
{
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!isCodeChar(t.cp[i]) || (i > 0 && isCodeChar(t.cp[i - 1])) || finder.taken(i))
            continue;
        std::size_t digits = 0, letters = 0;
        const std::size_t end = codeEnd(t, i, &digits, &letters);
        if (digits == 0) {
            i = end - 1;
            continue;
        }
        // An amount: a currency right before or after the number.
        std::size_t first = i, last = end;
        if (letters == 0) {
            for (std::u32string_view symbol : kCurrencyBefore) {
                std::size_t at = first;
                if (at > 0 && isSpace(t.cp[at - 1]) && symbol.size() > 1)
                    --at;
                if (at >= symbol.size() && startsWithAt(t, at - symbol.size(), symbol, false)) {
                    first = at - symbol.size();
                    break;
                }
            }
            for (std::u32string_view code : kCurrencyAfter) {
                std::size_t at = last;
                if (at < t.size() && isSpace(t.cp[at]))
                    ++at;
                if (startsWithAt(t, at, code, false)
                    && (code.front() >= 0x80 || at + code.size() >= t.size() || !isCodeChar(t.cp[at + code.size()]))) {
                    last = at + code.size();
                    break;
                }
            }
        }
        if (first != i || last != end)
            finder.offer({first, last, SpanKind::Amount, {}});
        else if (digits >= 4 || (letters > 0 && digits + letters >= 4))
            finder.offer({i, end, SpanKind::Number, {}});
        i = end - 1;
    }
}

void appendPlaceholder(std::string& out, std::size_t n, PlaceholderStyle style)
{
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    const std::string_view number(digits.data(), static_cast<std::size_t>(end - digits.data()));
    if (style == PlaceholderStyle::XmlTag) {
        out += "<x id=\"";
        out += number;
        out += "\"/>";
    } else {
        out += '{';
        out += number;
        out += '}';
    }
}

void appendXmlEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
}

// Reads `<x id="N"/>` or `<x id="N"></x>` at i, spaces allowed where XML
// allows them; returns the index after it, or i.
std::size_t xmlPlaceholderEnd(std::string_view s, std::size_t i, unsigned* number)
{
    auto skipSpaces = [&](std::size_t& j) {
        while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n'))
            ++j;
    };
    auto take = [&](std::size_t& j, std::string_view what) {
        if (s.substr(j, what.size()) != what)
            return false;
        j += what.size();
        return true;
    };
    std::size_t j = i;
    if (!take(j, "<x"))
        return i;
    skipSpaces(j);
    if (!take(j, "id"))
        return i;
    skipSpaces(j);
    if (!take(j, "="))
        return i;
    skipSpaces(j);
    if (j >= s.size() || (s[j] != '"' && s[j] != '\''))
        return i;
    const char quote = s[j++];
    unsigned value = 0;
    std::size_t digits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && digits < 6) {
        value = value * 10 + static_cast<unsigned>(s[j++] - '0');
        ++digits;
    }
    if (digits == 0 || !take(j, std::string_view(&quote, 1)))
        return i;
    skipSpaces(j);
    if (!take(j, "/>")) {
        if (!take(j, ">"))
            return i;
        skipSpaces(j);
        if (!take(j, "</x>"))
            return i;
    }
    *number = value;
    return j;
}

bool takeEntity(std::string_view s, std::size_t& i, std::string& out)
{
    static constexpr std::pair<std::string_view, char> entities[]
        = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto& [name, c] : entities)
        if (s.substr(i, name.size()) == name) {
            out += c;
            i += name.size();
            return true;
        }
    return false;
}

} // namespace

std::vector<ProtectedSpan> findProtectedSpans(std::string_view utf8, const SpanRules& rules)
{
    const CodePoints text = decode(utf8);
    Finder finder(utf8, text);
    findPlaceholderLookalikes(text, finder);
    if (rules.privateData) {
        findLinks(text, finder);
        findEmails(text, finder);
    }
    findTerms(text, rules.terms, finder);
    if (rules.privateData) {
        std::vector<Candidate> unjudged;
        findPhones(utf8, text, finder, &unjudged);
        findNumbersAndAmounts(text, finder);
        // Without the phone module: what was found as if no stretch were a
        // phone number, and each stretch of a phone's shape kept whole with
        // it, so that nothing the module might have protected reaches an
        // engine.
        for (Candidate& c : unjudged)
            finder.keepWhole(std::move(c));
    }
    return finder.spans();
}

MaskedText maskSpans(std::string_view utf8, const std::vector<ProtectedSpan>& spans, PlaceholderStyle style)
{
    MaskedText out;
    out.style = style;
    out.text.reserve(utf8.size() + spans.size() * 8);
    out.restored.reserve(spans.size());
    std::size_t at = 0;
    for (const ProtectedSpan& span : spans) {
        const std::string_view between = utf8.substr(at, span.begin - at);
        if (style == PlaceholderStyle::XmlTag)
            appendXmlEscaped(out.text, between);
        else
            out.text += between;
        out.restored.push_back(span.restored);
        appendPlaceholder(out.text, out.restored.size(), style);
        at = span.end;
    }
    if (style == PlaceholderStyle::XmlTag)
        appendXmlEscaped(out.text, utf8.substr(at));
    else
        out.text += utf8.substr(at);
    return out;
}

std::optional<std::string> restoreSpans(std::string_view answer, const MaskedText& masked)
{
    std::string out;
    out.reserve(answer.size() + 64);
    std::vector<int> seen(masked.restored.size(), 0);
    auto use = [&](unsigned n) {
        if (n == 0 || n > masked.restored.size() || seen[n - 1]++)
            return false;
        out += masked.restored[n - 1];
        return true;
    };

    if (masked.style == PlaceholderStyle::XmlTag) {
        for (std::size_t i = 0; i < answer.size();) {
            unsigned n = 0;
            const std::size_t end = answer[i] == '<' ? xmlPlaceholderEnd(answer, i, &n) : i;
            if (end != i) {
                if (!use(n))
                    return std::nullopt;
                i = end;
            } else if (answer[i] == '&') {
                if (!takeEntity(answer, i, out))
                    out += answer[i++];
            } else if (answer[i] == '<') {
                return std::nullopt; // a tag of the engine's own: not ours to guess at
            } else {
                out += answer[i++];
            }
        }
    } else {
        // A placeholder opens with "{" or the first byte of "｛" (EF BD 9B);
        // neither byte can be inside another character, so the bytes are
        // searched and only a candidate is read as code points.
        std::size_t copiedTo = 0;
        for (std::size_t i = 0; i < answer.size(); ++i) {
            const auto byte = static_cast<unsigned char>(answer[i]);
            if (byte != '{' && byte != 0xEF)
                continue;
            unsigned n = 0;
            const std::size_t end = bracePlaceholderEndIn(answer, i, &n);
            if (end == i)
                continue;
            out.append(answer.substr(copiedTo, i - copiedTo));
            if (!use(n))
                return std::nullopt;
            copiedTo = end;
            i = end - 1;
        }
        out.append(answer.substr(copiedTo));
    }
    for (int count : seen)
        if (count != 1)
            return std::nullopt;
    return out;
}

const char* describe(SpanKind kind)
{
    switch (kind) {
    case SpanKind::Email: return "email";
    case SpanKind::Url: return "link";
    case SpanKind::Phone: return "phone";
    case SpanKind::Number: return "number";
    case SpanKind::Amount: return "amount";
    case SpanKind::Term: return "term";
    case SpanKind::Placeholder: return "placeholder";
    }
    return "span";
}

} // namespace liaison
