#include "text/gbk_text.h"

#include "text/codepage.h"

#include <cstring>

namespace liaison {

namespace {

// A text never holds 0x00: everything from the first one on is dropped.
std::string_view beforeNul(std::string_view bytes)
{
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    if (!nul)
        return bytes;
    return bytes.substr(0, static_cast<const char*>(nul) - bytes.data());
}

bool isDigitByte(unsigned char b)
{
    return b >= 0x30 && b <= 0x39;
}

bool isLeadByte(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// Bytes of the character that starts at `i` (see the walk in the header).
std::size_t characterSize(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    if (!isLeadByte(b) || i + 1 == s.size())
        return 1;
    if (isDigitByte(static_cast<unsigned char>(s[i + 1])) && i + 3 < s.size()
        && isLeadByte(static_cast<unsigned char>(s[i + 2])) && isDigitByte(static_cast<unsigned char>(s[i + 3])))
        return 4;
    return 2;
}

// Position of the first occurrence of `needle` at or after `from` that starts
// on a character boundary, or npos. `boundary` is a position at or before
// `from` known to start a character.
std::size_t findOnBoundary(std::string_view hay, std::string_view needle, std::size_t boundary, std::size_t from)
{
    for (;;) {
        const std::size_t hit = hay.find(needle, from);
        if (hit == std::string_view::npos)
            return hit;
        // Back to the nearest position surely starting a character: the
        // known boundary, or one right after an ASCII byte that is no digit
        // (such a byte ends a character: no four-byte character holds one).
        // Before a run of lead bytes alone, counting them tells; otherwise
        // walk forward to the hit. Each byte is passed a bounded number of
        // times per search, as the boundary moves on with the walk.
        std::size_t p = hit;
        bool onlyLeadBytes = true;
        while (p > boundary) {
            const auto b = static_cast<unsigned char>(hay[p - 1]);
            if (b < 0x80 && !isDigitByte(b))
                break;
            onlyLeadBytes = onlyLeadBytes && isLeadByte(b);
            --p;
        }
        if (onlyLeadBytes) {
            // Two-byte units only, from p: an even run ends on a boundary;
            // after an odd one the hit is a second byte, of a unit that may
            // begin a four-byte character, walked below.
            if ((hit - p) % 2 == 0)
                return hit;
            p = hit - 1;
        }
        while (p < hit)
            p += characterSize(hay, p);
        if (p == hit)
            return hit;
        // The hit lies inside the character that ends at p.
        boundary = p;
        from = p;
    }
}

} // namespace

GbkText::GbkText(std::string_view bytes)
    : m_bytes(beforeNul(bytes))
{
}

GbkText::GbkText(std::string&& bytes)
    : m_bytes(std::move(bytes))
{
    const std::size_t nul = m_bytes.find('\0');
    if (nul != std::string::npos)
        m_bytes.resize(nul);
}

GbkText& GbkText::operator+=(const GbkText& other)
{
    m_bytes += other.m_bytes;
    return *this;
}

GbkText gbk(std::string_view utf8)
{
    return utf8ToGbk(ByteBuffer(utf8));
}

std::size_t textLength(const GbkText& text)
{
    const std::string_view s = text.view();
    std::size_t length = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = characterSize(s, i);
        length += n == 4 ? 2 : n;
        i += n;
    }
    return length;
}

GbkText joinTexts(std::initializer_list<GbkText> parts)
{
    std::size_t total = 0;
    for (const GbkText& part : parts)
        total += part.size();
    std::string out;
    out.reserve(total);
    for (const GbkText& part : parts)
        out += part.bytes();
    return GbkText(std::move(out));
}

bool textEquals(const GbkText& a, const GbkText& b)
{
    return a.bytes() == b.bytes();
}

TextList splitText(const GbkText& text, const GbkText& delimiter)
{
    TextList out;
    if (text.empty())
        return out;
    if (delimiter.empty()) {
        out.push_back(text);
        return out;
    }
    const std::string_view hay = text.view();
    const std::string_view delim = delimiter.view();
    std::size_t pieceStart = 0;
    for (;;) {
        const std::size_t hit = findOnBoundary(hay, delim, pieceStart, pieceStart);
        if (hit == std::string_view::npos)
            break;
        out.emplace_back(hay.substr(pieceStart, hit - pieceStart));
        pieceStart = hit + delim.size();
    }
    if (pieceStart < hay.size())
        out.emplace_back(hay.substr(pieceStart));
    return out;
}

GbkText replaceText(const GbkText& text, const GbkText& search, const GbkText& replacement)
{
    if (text.empty() || search.empty())
        return text;
    const std::string_view hay = text.view();
    const std::string_view needle = search.view();
    std::string out;
    std::size_t copied = 0;
    for (;;) {
        const std::size_t hit = findOnBoundary(hay, needle, copied, copied);
        if (hit == std::string_view::npos)
            break;
        if (out.empty())
            out.reserve(hay.size());
        out.append(hay.substr(copied, hit - copied));
        out += replacement.bytes();
        copied = hit + needle.size();
    }
    if (copied == 0)
        return text;
    out.append(hay.substr(copied));
    return GbkText(std::move(out));
}

GbkText rightBytes(const GbkText& text, long long n)
{
    if (n <= 0)
        return GbkText();
    if (static_cast<unsigned long long>(n) >= text.size())
        return text;
    return GbkText(text.view().substr(text.size() - static_cast<std::size_t>(n)));
}

ByteBuffer textToBytes(const GbkText& text)
{
    return text.bytes();
}

GbkText bytesToText(const ByteBuffer& buffer)
{
    return GbkText(std::string_view(buffer));
}

GbkText boolToText(bool value)
{
    return GbkText(value ? std::string_view("\xD5\xE6") : std::string_view("\xBC\xD9"));
}

GbkText hexOfByte(std::uint8_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    char buf[2];
    std::size_t n = 0;
    if (value >= 16)
        buf[n++] = digits[value >> 4];
    buf[n++] = digits[value & 0x0F];
    return GbkText(std::string_view(buf, n));
}

} // namespace liaison
