// The translation answer parser over arbitrary bytes.

#include "tests/fuzz/fuzz_check.h"
#include "translate/translation_client.h"

#include <cstdint>

using namespace liaison;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteBuffer answer(reinterpret_cast<const char*>(data), size);
    const TextList segments = extractSegments(answer);
    std::size_t total = 0;
    for (const GbkText& segment : segments)
        total += segment.size();
    // A segment is never longer than the answer it came from (escapes only shrink
    // it, and a GBK character is never longer than its UTF-8 form) — with one
    // exception: "?" for a lone byte, which is one byte for one.
    FUZZ_CHECK(total <= size);
    return 0;
}
