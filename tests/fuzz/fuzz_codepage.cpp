// The code-page conversions over arbitrary bytes.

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
    return 0;
}
