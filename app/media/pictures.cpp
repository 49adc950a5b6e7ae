#include "app/media/pictures.h"

#include "app/media/jpeg_image.h"

#include <QFile>

namespace liaison {

QPixmap loadPicture(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return QPixmap();
    const QImage image = decodeJpeg(file.readAll());
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace liaison
