/*
 * Parses skin data with a bounds-checked reader: first the header, then the counted tagged
 * sections into a Skin, then an "END." trailer whose CRC-32 covers every byte before it. Text must
 * be clean UTF-8, and palette entries must name an accepted group and role. Each known section may
 * appear only once, and any failure yields no skin at all.
 */
#include "app/skin/skin_format.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace skin {
namespace {

constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kMaxSections = 64;
constexpr std::uint8_t kNoRole = 17;    // QPalette::NoRole
constexpr std::uint8_t kRoleCount = 21; // QPalette::NColorRoles

// Bounds-checked little-endian reading; every read past the end fails.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    bool take(std::size_t n, const unsigned char** out)
    {
        // Compares with the bytes left instead of adding n to the position, so a huge length
        // cannot wrap around; with size 10 and position 8, taking 4 fails because 4 > 2.
        if (n > m_size - m_pos)
            return false;
        *out = m_data + m_pos;
        m_pos += n;
        return true;
    }
    bool u16(std::uint16_t* v)
    {
        const unsigned char* p;
        if (!take(2, &p))
            return false;
        *v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
        return true;
    }
    bool u32(std::uint32_t* v)
    {
        const unsigned char* p;
        if (!take(4, &p))
            return false;
        *v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        return true;
    }
    std::size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos == m_size; }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Well-formed UTF-8 without NUL, overlong forms or surrogates.
bool isCleanUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        // The lead byte fixes the length and the payload bits; a stray continuation byte or any
        // byte from 0xF8 up reaches the else and is refused.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else
            return false;
        if (len > s.size() - i)
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (t & 0x3F);
        }
        // Smallest code point each length may encode: "\xC0\x80" decodes to 0, below 0x80, and is
        // refused as overlong; "\xED\xA0\x80" decodes to 0xD800, a surrogate, and is refused too.
        static constexpr std::uint32_t kMinForLen[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLen[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool readPalette(const unsigned char* p, std::uint32_t len, std::vector<PaletteEntry>* out)
{
    if (len % 6 != 0)
        return false;
    for (std::uint32_t i = 0; i < len; i += 6) {
        PaletteEntry e{p[i], p[i + 1], p[i + 2], p[i + 3], p[i + 4], p[i + 5]};
        // Group 3 is the highest accepted; the NoRole number and every role number from 21 up are
        // refused.
        if (e.group > kAllGroups || e.role >= kRoleCount || e.role == kNoRole)
            return false;
        out->push_back(e);
    }
    return true;
}

bool readText(const unsigned char* p, std::uint32_t len, std::string* out, bool* seen)
{
    if (*seen)
        return false; // a repeated section is a damaged skin, not an override
    *seen = true;
    out->assign(reinterpret_cast<const char*>(p), len);
    return isCleanUtf8(*out);
}

} // namespace

std::uint32_t crc32(const unsigned char* data, std::size_t size)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::optional<Skin> parseSkin(const unsigned char* data, std::size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    Reader r(data, size);
    const unsigned char* magic;
    std::uint16_t version, reserved;
    std::uint32_t count;
    if (!r.take(4, &magic) || std::memcmp(magic, ".SHE", 4) != 0)
        return std::nullopt;
    // Only version 1 passes; the reserved field is read but not checked, and a count above 64
    // fails before any section is read.
    if (!r.u16(&version) || version != kVersion || !r.u16(&reserved) || !r.u32(&count) || count > kMaxSections)
        return std::nullopt;

    Skin skin;
    bool seenName = false, seenStyle = false, seenSheet = false, seenPalette = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* tag;
        const unsigned char* body;
        std::uint32_t len;
        if (!r.take(4, &tag) || !r.u32(&len) || !r.take(len, &body))
            return std::nullopt;
        const std::string_view t(reinterpret_cast<const char*>(tag), 4);
        bool ok = true;
        // Tags are compared as four raw bytes; an unrecognised tag leaves ok true, so its body is
        // simply skipped.
        if (t == "NAME")
            ok = readText(body, len, &skin.name, &seenName);
        else if (t == "STYL")
            ok = readText(body, len, &skin.baseStyle, &seenStyle);
        else if (t == "QSS ")
            ok = readText(body, len, &skin.styleSheet, &seenSheet);
        else if (t == "PALT")
            ok = !std::exchange(seenPalette, true) && readPalette(body, len, &skin.palette);
        else if (t == "END.")
            ok = false; // the trailer may only follow the counted sections
        if (!ok)
            return std::nullopt;
    }

    // The checksum covers the header and the sections; the trailer must then be "END.", the length
    // 4, the CRC, and nothing after it.
    const std::size_t checked = r.pos();
    const unsigned char* end;
    std::uint32_t len, crc;
    if (!r.take(4, &end) || std::memcmp(end, "END.", 4) != 0 || !r.u32(&len) || len != 4 || !r.u32(&crc) || !r.atEnd())
        return std::nullopt;
    if (crc != crc32(data, checked))
        return std::nullopt;
    return skin;
}

} // namespace skin
