// Build step: decodes one of the window's JPEG pictures with the program's
// own decoder and writes its pixels, so the program shows them without
// decoding at start-up. Output: width and height (32-bit little-endian),
// then the rows of 32-bit RGB pixels as QImage::Format_RGB32 holds them.
//
// Usage: picture-pixels <picture.jpg> <out.pixels>. Exit status 1 when the
// picture cannot be read or decoded, or the output cannot be written.

#include "app/media/jpeg_image.h"

#include <QFile>
#include <cstdio>

namespace {

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture-pixels <picture.jpg> <out.pixels>\n");
        return 1;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QImage image = liaison::decodeJpeg(in.readAll());
    if (image.isNull() || image.format() != QImage::Format_RGB32) {
        std::fprintf(stderr, "picture-pixels: %s is not a whole JPEG picture\n", argv[1]);
        return 1;
    }
    QByteArray out = littleEndian32(quint32(image.width())) + littleEndian32(quint32(image.height()));
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    QFile file(QString::fromLocal8Bit(argv[2]));
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size() ? 0 : 1;
}
