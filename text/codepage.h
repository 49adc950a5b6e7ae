#pragma once
// Conversions at the web border and at the Qt border. Code page 936 is
// always named explicitly (ICU's "windows-936"), never the system locale.

#include "text/gbk_text.h"

#include <string>
#include <string_view>

namespace liaison {

// UTF-8 bytes to GBK. Malformed sequences and characters GBK lacks become
// "?"; the result ends before a U+0000.
GbkText utf8ToGbk(const ByteBuffer& utf8);
// GBK to UTF-8 bytes, no terminator.
ByteBuffer gbkToUtf8(const GbkText& text);
// "%XX" for every byte of the UTF-8 form, capital hex digits, no exceptions.
GbkText percentEncode(const GbkText& text);
// Like percentEncode, but leaves the unreserved ASCII characters
// (letters, digits, "-", ".", "_", "~") as they are. For names in URLs.
GbkText percentEncodeName(const GbkText& text);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool isUtf8(std::string_view bytes);

// For the Qt border: GBK <-> UTF-16.
std::u16string gbkToUtf16(const GbkText& text);
GbkText utf16ToGbk(std::u16string_view utf16);

} // namespace liaison
