// The profile split over arbitrary bytes: usable means exactly 16 lines.

#include "relay/account_lookup.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>
#include <string>

using namespace liaison;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteBuffer body(reinterpret_cast<const char*>(data), size);
    const TextList lines = splitProfile(body);
    FUZZ_CHECK(lines.empty() || lines.size() == 16);
    if (lines.empty())
        return 0;
    // The lines put back together give the profile again, less a final CR LF.
    // (A CR LF right after a lead byte belongs to that character: no cut.)
    std::string joined;
    for (const GbkText& line : lines)
        joined += line.bytes() + "\r\n";
    const std::string text = bytesToText(body).bytes();
    FUZZ_CHECK(joined == text || joined == text + "\r\n");
    return 0;
}
