#pragma once
// Keeps a top-level window that is meant to stay on top kept above each
// time it comes on screen (shown by F2, by a second start, by a new
// message): once the window manager has the window on screen, it is asked
// again (platform/keep_above.h).

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace liaison {

class OnTopKeeper : public QObject {
public:
    // Watches `window` for its life; a child of it.
    explicit OnTopKeeper(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(); // onto the window's current native window

    QWidget* m_window;
    QPointer<QWindow> m_native;
    bool m_onScreen = false;
};

} // namespace liaison
