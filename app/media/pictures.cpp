/*
 * Turns the pixel blobs linked into the program into Qt images. Each blob starts with its width
 * and height as little-endian 32-bit words, followed by the RGB32 rows. imageOver checks that
 * header and the blob's length and wraps the pixels in place, and loadPicture turns the result
 * into a pixmap.
 */
#include "app/media/pictures.h"

#include <cstdint>

// Provided by liaison_picture_assets (app/CMakeLists.txt): width, height
// (32-bit little-endian), then the rows of Format_RGB32 pixels.
extern "C" const unsigned char liaison_picture_background_begin[];
extern "C" const unsigned char liaison_picture_background_end[];
extern "C" const unsigned char liaison_picture_hide_begin[];
extern "C" const unsigned char liaison_picture_hide_end[];

namespace liaison {
namespace {

constexpr std::uint32_t kMaxSide = 8192;

std::uint32_t readLe32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

QImage imageOver(const unsigned char* begin, const unsigned char* end)
{
    if (end - begin < 8)
        return {};
    const std::uint32_t width = readLe32(begin);
    const std::uint32_t height = readLe32(begin + 4);
    // The size check is done in 64 bits: an 8192 by 8192 picture needs 268,435,456 bytes after the
    // 8-byte header, and a shorter blob gives a null image.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide
        || static_cast<std::uint64_t>(end - begin - 8) < std::uint64_t(width) * height * 4)
        return {};
    // The image refers to the static bytes without copying them. Each row is width * 4 bytes, so a
    // 640-pixel row is 2560 bytes.
    return QImage(begin + 8, int(width), int(height), int(width * 4), QImage::Format_RGB32);
}

} // namespace

QImage pictureImage(Picture which)
{
    switch (which) {
    case Picture::Background: return imageOver(liaison_picture_background_begin, liaison_picture_background_end);
    case Picture::HideButton: return imageOver(liaison_picture_hide_begin, liaison_picture_hide_end);
    }
    // Reached only for a value outside the enum.
    return {};
}

QPixmap loadPicture(Picture which)
{
    const QImage image = pictureImage(which);
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace liaison
