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

// Position of the first occurrence of `needle` at or after `from` that starts
// on a character boundary (never on the second byte of a two-byte
// character), or npos. `boundary` is a position at or before `from` known to
// start a character; every position right after a byte below 0x80 does too.
std::size_t findOnBoundary(std::string_view hay, std::string_view needle, std::size_t boundary, std::size_t from)
{
    for (;;) {
        const std::size_t hit = hay.find(needle, from);
        if (hit == std::string_view::npos)
            return hit;
        // Count the run of bytes >= 0x80 right before the hit, back to the
        // nearest known boundary: an odd run means the hit is a second byte.
        std::size_t run = 0;
        std::size_t p = hit;
        while (p > boundary && static_cast<unsigned char>(hay[p - 1]) >= 0x80) {
            --p;
            ++run;
        }
        if (run % 2 == 0)
            return hit;
        // The hit is the second byte of a pair, so the byte after it starts
        // a character.
        boundary = hit + 1;
        from = hit + 1;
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
    return text.size();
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
