#pragma once
// The window's pictures, decoded from the program's own resources.

#include <QPixmap>
#include <QString>

namespace liaison {

// A JPEG resource as a pixmap; an empty pixmap when it is missing or broken.
QPixmap loadPicture(const QString& resource);

} // namespace liaison
