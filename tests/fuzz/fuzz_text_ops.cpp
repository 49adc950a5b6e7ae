// splitText and replaceText over arbitrary bytes: the first byte picks the
// delimiter length, the rest is delimiter then text.

#include "tests/fuzz/fuzz_check.h"
#include "text/gbk_text.h"

#include <cstdint>
#include <string_view>

using namespace liaison;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t delimiterLength = data[0] % 5;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (rest.size() < delimiterLength)
        return 0;
    const GbkText delimiter(rest.substr(0, delimiterLength));
    const GbkText text(rest.substr(delimiterLength));

    const TextList pieces = splitText(text, delimiter);
    std::size_t total = 0;
    for (const GbkText& piece : pieces) {
        FUZZ_CHECK(piece.view().find('\0') == std::string_view::npos);
        total += piece.size();
    }
    FUZZ_CHECK(total <= text.size());
    if (text.empty())
        FUZZ_CHECK(pieces.empty());
    if (!text.empty() && delimiter.empty())
        FUZZ_CHECK(pieces.size() == 1 && pieces[0] == text);

    // Removing the delimiter leaves exactly the bytes of the pieces.
    const GbkText removed = replaceText(text, delimiter);
    if (!delimiter.empty() && !text.empty())
        FUZZ_CHECK(removed.size() == total);
    // Replacing by itself changes nothing.
    FUZZ_CHECK(replaceText(text, delimiter, delimiter) == text);
    // Every replacement lands where a delimiter was found.
    const GbkText widened = replaceText(text, delimiter, delimiter + delimiter);
    if (!delimiter.empty())
        FUZZ_CHECK(widened.size() == text.size() + (text.size() - removed.size()));

    FUZZ_CHECK(bytesToText(textToBytes(text)) == text);
    const long long n = static_cast<long long>(data[0]) - 128;
    const GbkText right = rightBytes(text, n);
    FUZZ_CHECK(right.size() <= text.size());
    FUZZ_CHECK(text.view().ends_with(right.view()));
    return 0;
}
