#pragma once
// The one text value of the program (GB18030 bytes, never a 0x00), raw byte
// buffers, and the small set of byte-exact text operations built on them.
//
// How the operations walk a text: a byte of 0x81..0xFE takes the next byte
// with it (a two-byte unit); a unit whose second byte is a digit
// (0x30..0x39), followed by another such unit, is one four-byte character.
// Every other byte (ASCII, and the single bytes 0x80 and 0xFF) stands alone.
// For GBK text this is the walk the program always made; no operation
// matches or cuts inside a character.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

// Bytes of any value: HTTP bodies and file contents.
using ByteBuffer = std::string;

// A string of GB18030 bytes: code page 936 (GBK) for every character that
// has, four bytes for each other one. The name stays from the days of GBK
// alone. Construction from bytes ends the text before the first 0x00, so a
// GbkText never holds one. Its size() is bytes.
class GbkText {
public:
    GbkText() = default;
    explicit GbkText(std::string_view bytes);
    explicit GbkText(std::string&& bytes);
    // For ASCII literals such as GbkText("/"); a null pointer is the empty text.
    explicit GbkText(const char* bytes)
        : GbkText(std::string_view(bytes ? bytes : ""))
    {
    }

    const std::string& bytes() const { return m_bytes; }
    std::string_view view() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }

    GbkText& operator+=(const GbkText& other);
    friend GbkText operator+(GbkText a, const GbkText& b) { return a += b; }
    friend bool operator==(const GbkText&, const GbkText&) = default;

private:
    std::string m_bytes;
};

using TextList = std::vector<GbkText>;

// A text from ASCII-or-UTF-8 source text, converted ("聊天记录"_gbk).
// Source files are UTF-8, so Chinese literals must go through this.
GbkText gbk(std::string_view utf8);
inline namespace literals {
inline GbkText operator""_gbk(const char* s, std::size_t n)
{
    return gbk(std::string_view(s, n));
}
} // namespace literals

// The length that every byte limit counts: bytes, with a four-byte
// character counted as two like a Chinese one. For GBK text it is size().
std::size_t textLength(const GbkText& text);
GbkText joinTexts(std::initializer_list<GbkText> parts);
bool textEquals(const GbkText& a, const GbkText& b);
// Cuts at every delimiter; never matches inside a character (two-byte or
// four-byte); no empty last element.
TextList splitText(const GbkText& text, const GbkText& delimiter);
// Replaces every non-overlapping occurrence, left to right, on character
// boundaries only.
GbkText replaceText(const GbkText& text, const GbkText& search, const GbkText& replacement = GbkText());
// The last n bytes (byte count, not characters; may cut a character).
GbkText rightBytes(const GbkText& text, long long n);
ByteBuffer textToBytes(const GbkText& text);
GbkText bytesToText(const ByteBuffer& buffer);
// "真" / "假" in the program's code page.
GbkText boolToText(bool value);
// Base 16, capital letters, no leading zeros.
GbkText hexOfByte(std::uint8_t value);

} // namespace liaison
