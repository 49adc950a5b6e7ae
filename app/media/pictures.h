#pragma once
// The window's pictures. They are decoded when the program is built and
// carried as pixels (app/CMakeLists.txt), so showing them at start-up costs
// a copy, no decoding. UI thread (pixmaps belong to it).

#include <QImage>
#include <QPixmap>

namespace liaison {

enum class Picture { Background, HideButton };

// The picture's pixels, in place in the program's read-only data (no copy);
// a null image when the embedded pixels are missing or malformed.
QImage pictureImage(Picture which);
// The same as a pixmap; an empty pixmap when the pixels are missing.
QPixmap loadPicture(Picture which);

} // namespace liaison
