// splitText, replaceText and textLength against a plain reference, on texts
// made of whole characters of every kind the walk knows: ASCII (digits,
// brackets, CR LF among them), the single bytes 0x80 and 0xFF, two-byte
// GBK and four-byte GB18030 characters. The reference knows where each
// character begins because it built the text; a match is only ever at such
// a place. The first byte picks how many characters the needle takes.

#include "tests/fuzz/fuzz_check.h"
#include "text/gbk_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace liaison;

namespace {

struct Built {
    std::string bytes;
    std::vector<bool> starts; // per byte: a character begins here (one past the end too)
    std::size_t length = 0;   // the length textLength must give
};

// One character from the input, consuming one to four bytes of it.
void addCharacter(std::string_view& in, Built& out)
{
    const auto take = [&in] {
        const auto b = static_cast<unsigned char>(in.front());
        in.remove_prefix(1);
        return b;
    };
    const auto next = [&in, &take](unsigned range) { return in.empty() ? 0u : take() % range; };
    const unsigned char kind = take();
    out.starts.resize(out.bytes.size() + 1, false);
    out.starts[out.bytes.size()] = true;
    std::string c;
    switch (kind % 8) {
    case 0: // an ASCII digit: the second byte of every four-byte unit is one
        c = std::string(1, static_cast<char>('0' + kind / 8 % 10));
        break;
    case 1: { // other ASCII, often what a search looks for
        static constexpr char some[] = "[]\\/:-\r\nat o";
        c = std::string(1, some[kind / 8 % (sizeof some - 1)]);
        break;
    }
    case 2: // the single bytes
        c = std::string(1, kind & 0x08 ? '\x80' : '\xFF');
        break;
    case 3:
    case 4: { // two bytes: a lead byte and a trail byte that is no digit
        const unsigned lead = 0x81 + next(0x7E);
        unsigned trail = 0x40 + next(0xBF);
        if (trail == 0x7F)
            trail = 0x5B; // "[" as a second byte
        c = {static_cast<char>(lead), static_cast<char>(trail)};
        break;
    }
    default: { // four bytes; a few leads only, so that codes repeat
        const unsigned lead1 = 0x81 + next(4) * 0x13;
        const unsigned digit1 = next(10);
        const unsigned lead2 = 0x81 + next(0x7E);
        const unsigned digit2 = next(10);
        c = {static_cast<char>(lead1), static_cast<char>('0' + digit1), static_cast<char>(lead2),
            static_cast<char>('0' + digit2)};
        break;
    }
    }
    out.bytes += c;
    out.length += c.size() == 4 ? 2 : c.size();
    out.starts.resize(out.bytes.size() + 1, false);
    out.starts[out.bytes.size()] = true;
}

Built build(std::string_view& in, std::size_t maxCharacters)
{
    Built out;
    out.starts.assign(1, true);
    for (std::size_t i = 0; i < maxCharacters && !in.empty(); ++i)
        addCharacter(in, out);
    return out;
}

// Positions of the needle at character starts, left to right, not
// overlapping.
std::vector<std::size_t> referenceHits(const Built& text, const std::string& needle)
{
    std::vector<std::size_t> hits;
    if (needle.empty())
        return hits;
    for (std::size_t i = 0; i + needle.size() <= text.bytes.size();) {
        if (text.starts[i] && text.bytes.compare(i, needle.size(), needle) == 0) {
            hits.push_back(i);
            i += needle.size();
        } else {
            ++i;
        }
    }
    return hits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    const Built needle = build(in, 1 + data[0] % 3);
    const Built text = build(in, 4096);
    const GbkText gText(text.bytes);
    const GbkText gNeedle(needle.bytes);

    FUZZ_CHECK(textLength(gText) == text.length);

    const std::vector<std::size_t> hits = referenceHits(text, needle.bytes);
    // Split: the pieces between the hits, no empty last one.
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (const std::size_t hit : hits) {
        pieces.push_back(text.bytes.substr(from, hit - from));
        from = hit + needle.bytes.size();
    }
    if (from < text.bytes.size())
        pieces.push_back(text.bytes.substr(from));
    if (needle.bytes.empty() && !text.bytes.empty())
        pieces = {text.bytes};
    const TextList split = splitText(gText, gNeedle);
    FUZZ_CHECK(split.size() == pieces.size());
    for (std::size_t i = 0; i < split.size() && i < pieces.size(); ++i)
        FUZZ_CHECK(split[i].bytes() == pieces[i]);

    // Replace: each hit by a marker that holds digits and a bracket.
    const std::string marker = "[7]";
    std::string replaced;
    from = 0;
    for (const std::size_t hit : hits) {
        replaced += text.bytes.substr(from, hit - from) + marker;
        from = hit + needle.bytes.size();
    }
    replaced += text.bytes.substr(from);
    FUZZ_CHECK(replaceText(gText, gNeedle, GbkText(marker)).bytes() == replaced);
    return 0;
}
