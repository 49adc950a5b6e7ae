#include "app/controls/label.h"

#include <QMouseEvent>

namespace liaison {

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    // Labels show fixed captions, but never interpret markup.
    setTextFormat(Qt::PlainText);
}

void Label::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit pressed();
}

} // namespace liaison
