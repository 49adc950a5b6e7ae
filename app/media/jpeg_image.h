#pragma once
// JPEG pictures of the window, decoded with libjpeg-turbo.

#include <QByteArray>
#include <QImage>

namespace liaison {

// The picture as a 32-bit RGB image; a null image when the bytes are not a
// whole, decodable JPEG.
QImage decodeJpeg(const QByteArray& bytes);

} // namespace liaison
