/*
 * Asks the platform again to keep a stays-on-top window above others whenever its native window
 * goes from unexposed to exposed. The widget's WinIdChange and Show events make follow() move the
 * filter onto the current QWindow. That QWindow's Expose events are then compared with m_onScreen,
 * the last exposure seen.
 */
#include "app/window/on_top_keeper.h"

#include "app/platform/keep_above.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace liaison {

OnTopKeeper::OnTopKeeper(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_window->installEventFilter(this);
    follow();
}

void OnTopKeeper::follow()
{
    QWindow* native = m_window->windowHandle();
    if (native == m_native)
        return;
    if (m_native)
        m_native->removeEventFilter(this);
    m_native = native;
    // A new native window starts as unexposed, so its first Expose asks again.
    m_onScreen = false;
    if (m_native)
        m_native->installEventFilter(this);
}

bool OnTopKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // Changing the window's flags can give it a new native window.
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
            follow();
    } else if (watched == m_native && event->type() == QEvent::Expose) {
        const bool exposed = m_native->isExposed();
        if (exposed && !m_onScreen && (m_window->windowFlags() & Qt::WindowStaysOnTopHint))
            askToKeepAbove(m_native);
        m_onScreen = exposed;
    }
    return false;
}

} // namespace liaison
