/*
 * Builds the tray icon as one QIcon holding a speech bubble, with or without a red dot, painted at
 * several pixel sizes.
 */
#include "app/window/tray_icon_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace liaison {

namespace {

QPixmap drawAt(int size, bool unread)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawing is done on a 64-unit grid scaled to the pixmap. At size 16 the factor is 0.25, so
    // the bubble's 56-unit width becomes 14 pixels.
    painter.scale(size / 64.0, size / 64.0);

    // The bubble with its tail at the bottom left.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(4, 8, 56, 38), 12, 12);
    QPainterPath tail;
    tail.moveTo(14, 42);
    tail.lineTo(10, 58);
    tail.lineTo(28, 44);
    tail.closeSubpath();
    painter.setPen(QPen(QColor(0x1b, 0x4f, 0x8f), 2.5));
    painter.setBrush(QColor(0x2f, 0x80, 0xd8));
    // The bubble and the tail are united into one path, so a single outline runs around both, with
    // no stroke where they overlap.
    painter.drawPath(bubble.united(tail));

    // Two lines of "text" in it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(14, 18, 36, 6), 3, 3);
    painter.drawRoundedRect(QRectF(14, 30, 24, 6), 3, 3);

    if (unread) {
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(0xe5, 0x39, 0x35));
        painter.drawEllipse(QPointF(50, 14), 12, 12);
    }
    return pixmap;
}

} // namespace

QIcon trayIconPicture(bool unread)
{
    QIcon icon;
    // Each common tray size gets its own pixmap, so QIcon can pick a drawn size instead of scaling
    // one.
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(drawAt(size, unread));
    return icon;
}

} // namespace liaison
