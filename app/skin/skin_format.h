#pragma once
// The engine's skin data: parsing and validation, without Qt.
//
// Layout (all integers little-endian):
//   ".SHE"  u16 version (1)  u16 reserved  u32 section count
//   sections: 4-byte tag, u32 length, that many bytes
//     "NAME" UTF-8 name, "STYL" Qt base style, "QSS " UTF-8 style sheet,
//     "PALT" entries of 6 bytes: group, role, red, green, blue, alpha
//   "END."  u32 4  u32 CRC-32 of every byte before "END."
// Unknown section tags are skipped so newer skins stay readable.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skin {

// Palette groups as stored: 0 active, 1 disabled, 2 inactive, 3 all.
constexpr std::uint8_t kAllGroups = 3;

struct PaletteEntry {
    std::uint8_t group = 0;
    std::uint8_t role = 0; // QPalette::ColorRole number
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct Skin {
    std::string name;
    std::string baseStyle;
    std::string styleSheet;
    std::vector<PaletteEntry> palette;
};

// The skin in the data, or nothing when any part of it is malformed.
std::optional<Skin> parseSkin(const unsigned char* data, std::size_t size);

std::uint32_t crc32(const unsigned char* data, std::size_t size);

} // namespace skin
