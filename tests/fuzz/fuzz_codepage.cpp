// The code-page conversions over arbitrary bytes, and over UTF-8 built from
// the bytes as code points of every plane (four-byte GB18030 characters).

#include "tests/fuzz/fuzz_check.h"
#include "text/codepage.h"

#include <cstdint>
#include <string_view>

using namespace liaison;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteBuffer bytes(reinterpret_cast<const char*>(data), size);

    const GbkText fromUtf8 = utf8ToGbk(bytes);
    FUZZ_CHECK(fromUtf8.view().find('\0') == std::string_view::npos);

    // Any bytes taken as GBK: the UTF-8 form is valid enough to come back.
    const GbkText asGbk(bytes);
    const ByteBuffer utf8 = gbkToUtf8(asGbk);
    const GbkText encoded = percentEncode(asGbk);
    FUZZ_CHECK(encoded.size() == utf8.size() * 3);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded.bytes()[i];
        if (i % 3 == 0)
            FUZZ_CHECK(c == '%');
        else
            FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    }
    // GBK that came out of a conversion goes round unchanged.
    FUZZ_CHECK(utf8ToGbk(gbkToUtf8(fromUtf8)) == fromUtf8);

    const GbkText name = percentEncodeName(asGbk);
    FUZZ_CHECK(name.size() <= encoded.size());
    const std::u16string wide = gbkToUtf16(fromUtf8);
    FUZZ_CHECK(utf16ToGbk(wide) == fromUtf8);

    // Whatever the bytes, what they read as is UTF-8, and once written
    // they read and write the same from then on.
    FUZZ_CHECK(isUtf8(utf8));
    const GbkText settled = utf8ToGbk(utf8);
    FUZZ_CHECK(utf8ToGbk(gbkToUtf8(settled)) == settled);
    FUZZ_CHECK(textLength(settled) <= settled.size());

    // Every character passes both ways, whatever its plane: three bytes a
    // code point, surrogates and U+0000 left out.
    std::string points;
    for (std::size_t i = 0; i + 3 <= size; i += 3) {
        const std::uint32_t c = ((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]) % 0x110000;
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        if (c < 0x80) {
            points += static_cast<char>(c);
        } else if (c < 0x800) {
            points += static_cast<char>(0xC0 | (c >> 6));
            points += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            points += static_cast<char>(0xE0 | (c >> 12));
            points += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            points += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            points += static_cast<char>(0xF0 | (c >> 18));
            points += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            points += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            points += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    const GbkText text = utf8ToGbk(points);
    FUZZ_CHECK(gbkToUtf8(text) == points);
    FUZZ_CHECK(utf16ToGbk(gbkToUtf16(text)) == text);
    FUZZ_CHECK(textLength(text) <= text.size());
    return 0;
}
