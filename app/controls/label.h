#pragma once
// A label or picture box: plain text only, a pressed event on the left
// button going down, and the feedback event through which the hot key
// reaches the window.

#include <QLabel>

namespace liaison {

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent);

    // Raises the feedback event with the two values it was sent.
    void sendFeedback(int first, int second) { emit feedback(first, second); }

signals:
    void pressed();
    void feedback(int first, int second);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace liaison
