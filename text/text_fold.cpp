#include "text/text_fold.h"

#include "text/codepage.h"

#include <unicode/utf8.h>

namespace liaison {

namespace {

bool isSpace(UChar32 c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x3000;
}

UChar32 foldChar(UChar32 c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0; // the full-width block mirrors ASCII 0x21-0x7E
    if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return c;
}

} // namespace

std::string foldForMatch(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    bool pendingSpace = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        if (s[i] < 0x80) {
            c = s[i++]; // most of an English pane and every key of ASCII input
        } else {
            U8_NEXT(s, i, length, c);
            if (c < 0)
                c = 0xFFFD;
        }
        if (isSpace(c)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) {
            out.push_back(' ');
            pendingSpace = false;
        }
        c = foldChar(c);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[U8_MAX_LENGTH];
            int32_t n = 0;
            U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), n, c); // the buffer holds any character
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return out;
}

std::string foldForMatch(const GbkText& text)
{
    return foldForMatch(std::string_view(gbkToUtf8(text)));
}

} // namespace liaison
