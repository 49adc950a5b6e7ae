#pragma once
// Conversions at the web border and at the Qt border. The program's code
// page is GB18030 (ICU's "gb18030"), always named explicitly, never the
// system locale: byte for byte code page 936 (GBK) for every character that
// has, a four-byte code for every other character. The one difference is
// kept as code page 936 has it: 0x80 reads as the euro sign (so does A2 E3)
// and the euro sign is written 0x80; 0xFF reads as U+F8F5 and is written
// back as 0xFF.

#include "text/gbk_text.h"

#include <string>
#include <string_view>

namespace liaison {

// UTF-8 bytes to the program's text. Every character passes; each
// malformed sequence (a lone surrogate too) becomes "?"; the result ends
// before a U+0000.
GbkText utf8ToGbk(const ByteBuffer& utf8);
// The program's text to UTF-8 bytes, no terminator. A malformed or cut
// sequence becomes U+FFFD.
ByteBuffer gbkToUtf8(const GbkText& text);
// "%XX" for every byte of the UTF-8 form, capital hex digits, no exceptions.
GbkText percentEncode(const GbkText& text);
// Like percentEncode, but leaves the unreserved ASCII characters
// (letters, digits, "-", ".", "_", "~") as they are. For names in URLs.
GbkText percentEncodeName(const GbkText& text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool isUtf8(std::string_view bytes);

// For the Qt border: the program's text <-> UTF-16. A lone surrogate
// becomes "?".
std::u16string gbkToUtf16(const GbkText& text);
GbkText utf16ToGbk(std::u16string_view utf16);

} // namespace liaison
