// The profile split over arbitrary bytes: usable means exactly 16 lines.

#include "relay/account_lookup.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>

using namespace liaison;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteBuffer body(reinterpret_cast<const char*>(data), size);
    const TextList lines = splitProfile(body);
    FUZZ_CHECK(lines.empty() || lines.size() == 16);
    for (const GbkText& line : lines)
        FUZZ_CHECK(line.view().find("\r\n") == std::string_view::npos);
    return 0;
}
