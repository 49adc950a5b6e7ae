/*
 * Helpers that place, size, show, hide and toggle a top-level widget, plus a hot-key registration
 * that forwards presses to a label. setWindowRect works in outer (frame) coordinates, and
 * placeBottomRight relies on it for that.
 */
#include "app/window/visibility.h"

#include "app/controls/label.h"
#include "app/platform/hotkey.h"
#include "relay/relay_ports.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace liaison {

void setWindowRect(
    QWidget* window, int x, bool useX, int y, bool useY, int width, bool useWidth, int height, bool useHeight)
{
    const QRect outer = window->frameGeometry();
    const QPoint position(useX ? x : outer.x(), useY ? y : outer.y());
    const QSize size(useWidth ? width : outer.width(), useHeight ? height : outer.height());
    if (size != outer.size())
        window->resize(size - (outer.size() - window->size()));
    window->move(position);
    window->update();
}

void placeBottomRight(QWidget* window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect whole = screen->geometry();
    const QSize outer = window->frameGeometry().size();
    // Width and height are not used, so only the position changes. The x value puts the frame's
    // right edge on the screen's right edge.
    setWindowRect(window, whole.width() - outer.width(), true, whole.height() - outer.height() - kBottomMargin, true, 0,
        false, 0, false);
}

void setAlwaysOnTop(QWidget* window, bool onTop)
{
    // A change of flags re-styles every control of the window: none when
    // there is nothing to change.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        window->show(); // changing the flags of a shown window hides it
}

void makeWindowVisible(QWidget* window)
{
    window->setVisible(true);
    window->raise();
    window->activateWindow();
}

void showWindowNormal(QWidget* window)
{
    // Clears only the minimised bit, so a maximised or full-screen state is kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->setVisible(true);
    window->raise();
    window->activateWindow();
}

void hideToBackground(QWidget* window, MessageSink& messages)
{
    window->hide();
    messages.showMessage(gbk("隐藏到后台，F2键或有新消息时被将激活"));
}

void toggleVisibility(QWidget* window)
{
    if (window->isVisible())
        window->hide();
    else
        makeWindowVisible(window);
}

int registerToggleHotKey(GlobalHotKey& hotKey, Label* target, unsigned modifiers, int virtualKey)
{
    // A guarded pointer, so a press that comes after the label is destroyed does nothing.
    QPointer<Label> label(target);
    return hotKey.registerKey(modifiers, virtualKey, [label](int) {
        if (label)
            label->pressToggleKey();
    });
}

} // namespace liaison
