// Reading and writing a setting over arbitrary file bytes: whatever the file
// held, a value written is the value read back, and the write touches no
// more than it must.

#include "storage/settings.h"
#include "tests/fuzz/fuzz_check.h"
#include "text/file_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

using namespace liaison;

namespace {

// One scratch directory per process, in memory where the system has one.
const std::string& scratchDirectory()
{
    static const std::string dir = [] {
        std::string pattern
            = access("/dev/shm", W_OK) == 0 ? "/dev/shm/liaison-fuzz-XXXXXX" : "/tmp/liaison-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        FUZZ_CHECK(made != nullptr);
        return std::string(made);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const GbkText keys[] = {"翻译"_gbk, "翻译2"_gbk, "账号"_gbk};
    const GbkText& key = keys[data[0] % 3];
    // A short plain value, as the program writes them.
    static const char alphabet[] = "abcxyz019";
    std::string value;
    for (std::uint8_t i = 0; i < data[1] % 6; ++i)
        value += alphabet[(data[1] + i) % 9];

    const GbkText file(scratchDirectory() + "/setting.ini");
    const ByteBuffer before(reinterpret_cast<const char*>(data + 2), size - 2);
    FUZZ_CHECK(writeWholeFile(file, before));

    writeSetting(file, key, GbkText(value));
    FUZZ_CHECK(readSetting(file, key) == GbkText(value));

    const ByteBuffer after = readWholeFile(file);
    // Unchanged, or the text before grown by at most one line (marker, value,
    // CR LF, and a CR LF to end the last line).
    const std::size_t stored = bytesToText(before).size();
    FUZZ_CHECK(after.size() <= std::max(before.size(), stored + 3 + key.size() + 6 + value.size() + 4));
    return 0;
}
