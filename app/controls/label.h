#pragma once
// A label or picture box: plain text only, a pressed event on the left
// button going down, and the event through which the show/hide key (F2, from
// the X grab or the desktop's portal) reaches the window.

#include <QLabel>

namespace liaison {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);

    // The show/hide key was pressed: raises toggleKeyPressed.
    void pressToggleKey() { emit toggleKeyPressed(); }

signals:
    void pressed();
    void toggleKeyPressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace liaison
