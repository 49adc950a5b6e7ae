/*
 * Parses and prints the GVariant text form of one string and of a list of strings. A private
 * Reader walks a string_view with a single forward-moving cursor. Its take steps leave the cursor
 * in place on a mismatch, and string() returns nullopt when no complete quoted string is there.
 * Each parse function chains these steps and then requires that only whitespace remains. The
 * printers wrap every value in single quotes and escape only the quote and the backslash, which
 * the reader's default escape case turns back into the character itself.
 */
#include "app/platform/gsettings_text.h"

#include <cstdint>

namespace liaison {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }

    void skipSpace()
    {
        // Only space, tab and newline are skipped; any other character, a carriage return
        // included, stops the skip.
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n'))
            ++m_at;
    }
    bool atEnd() const { return m_at >= m_text.size(); }
    bool take(char c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    bool take(std::string_view word)
    {
        // substr clamps at the end, so a word longer than the remaining text compares unequal
        // instead of reading past it; m_at never exceeds the size, so substr does not throw.
        if (m_text.substr(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // Accepts either quote kind and ends at the first unescaped copy of the opening one, so a
    // quote of the other kind is kept as text: "it's" gives it's.
    std::optional<std::string> string()
    {
        if (atEnd() || (m_text[m_at] != '\'' && m_text[m_at] != '"'))
            return std::nullopt;
        const char quote = m_text[m_at++];
        std::string out;
        while (!atEnd()) {
            const char c = m_text[m_at++];
            if (c == quote)
                return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (atEnd())
                return std::nullopt;
            const char e = m_text[m_at++];
            switch (e) {
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'v': out += '\v'; break;
            case 'u':
            case 'U': {
                const std::optional<char32_t> code = hex(e == 'u' ? 4 : 8);
                if (!code)
                    return std::nullopt;
                appendUtf8(out, *code);
                break;
            }
            default: out += e; // \\, \', \" and any other character as itself
            }
        }
        return std::nullopt; // no closing quote
    }

private:
    std::optional<char32_t> hex(int digits)
    {
        // Checks that enough characters remain before reading any of them; since m_at never
        // exceeds the size, the subtraction cannot wrap.
        if (m_text.size() - m_at < std::size_t(digits))
            return std::nullopt;
        char32_t code = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = m_text[m_at++];
            int value = 0;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            else
                return std::nullopt;
            code = code * 16 + char32_t(value);
        }
        // Values past U+10FFFF and the surrogate range are rejected, so appendUtf8 only receives
        // code points that its four branches encode as valid UTF-8.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        return code;
    }

    static void appendUtf8(std::string& out, char32_t code)
    {
        // Picks the length by range. For U+00E9: 0xE9 >> 6 = 3 gives 0xC3, and 0xE9 & 0x3F = 0x29
        // gives 0xA9.
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::optional<std::string> parseGVariantString(std::string_view text)
{
    Reader reader(text);
    reader.skipSpace();
    std::optional<std::string> value = reader.string();
    reader.skipSpace();
    if (!value || !reader.atEnd())
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> parseGVariantStringList(std::string_view text)
{
    Reader reader(text);
    reader.skipSpace();
    // An empty list is printed with its type, "@as []".
    if (reader.take("@as"))
        reader.skipSpace();
    if (!reader.take('['))
        return std::nullopt;
    std::vector<std::string> values;
    reader.skipSpace();
    // An immediate ] is the empty list. Otherwise every element must be followed by ] or a comma,
    // so ['a',] fails because the step after the comma demands a string.
    if (!reader.take(']')) {
        for (;;) {
            reader.skipSpace();
            std::optional<std::string> value = reader.string();
            if (!value)
                return std::nullopt;
            values.push_back(std::move(*value));
            reader.skipSpace();
            if (reader.take(']'))
                break;
            if (!reader.take(','))
                return std::nullopt;
        }
    }
    reader.skipSpace();
    // Anything other than whitespace after the closing bracket rejects the whole value.
    if (!reader.atEnd())
        return std::nullopt;
    return values;
}

std::string gvariantString(std::string_view value)
{
    std::string out = "'";
    for (char c : value) {
        // Only the quote and the backslash are escaped; newlines and non-ASCII bytes go out raw.
        // For example, it's becomes 'it\'s'.
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '\'';
    return out;
}

std::string gvariantStringList(const std::vector<std::string>& values)
{
    // An empty list is printed with its type, the same form parseGVariantStringList accepts.
    if (values.empty())
        return "@as []";
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ", ";
        out += gvariantString(values[i]);
    }
    out += ']';
    return out;
}

} // namespace liaison
