/*
 * Puts an icon in the system tray once start() finds one, whose menu and left click both show or
 * hide the window. An event filter on the window clears the unread mark that noteCustomerMessage
 * sets. It clears the mark only once the window is visible and not minimised. Every other method
 * checks, directly or through the filter it installs, that the icon exists.
 */
#include "app/flows/tray_flow.h"

#include "app/window/tray_icon_art.h"
#include "app/window/visibility.h"
#include "text/diagnostic_log.h"

#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace liaison {

namespace {

const QString kToolTip = QStringLiteral("Liaison 客服助手");
const QString kUnreadToolTip = QStringLiteral("Liaison：有新的客户消息");

} // namespace

TrayFlow::TrayFlow(QWidget& window)
    : m_window(window)
{
}

void TrayFlow::start()
{
    // A second start() keeps the first icon and menu.
    if (m_icon)
        return;
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        diag::info("tray", "the desktop has no system tray: no tray icon");
        return;
    }
    m_menu = std::make_unique<QMenu>();
    m_menu->addAction(QStringLiteral("显示/隐藏"), this, [this] { toggleVisibility(&m_window); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("退出"), this, [this] { m_window.close(); });

    m_icon = std::make_unique<QSystemTrayIcon>(trayIconPicture(false));
    m_icon->setToolTip(kToolTip);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayFlow::onActivated);
    m_icon->show();
    // Installed only with the icon, matching the destructor's removal under the same check.
    m_window.installEventFilter(this);
}

TrayFlow::~TrayFlow()
{
    if (m_icon)
        m_window.removeEventFilter(this);
}

void TrayFlow::noteCustomerMessage()
{
    if (m_icon && !windowInView())
        setUnread(true);
}

bool TrayFlow::windowInView() const
{
    return m_window.isVisible() && !m_window.isMinimized();
}

bool TrayFlow::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing is looked at unless the icon is marked; an unmarked icon has nothing to clear.
    if (watched == &m_window && m_unread) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowStateChange:
        case QEvent::WindowActivate:
            if (windowInView())
                setUnread(false);
            break;
        default: break;
        }
    }
    // Every event still reaches the window: the filter only watches.
    return QObject::eventFilter(watched, event);
}

void TrayFlow::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A left click (Activate on a StatusNotifierItem); the menu has its own.
    if (reason == QSystemTrayIcon::Trigger)
        toggleVisibility(&m_window);
}

void TrayFlow::setUnread(bool unread)
{
    // Reached only with an icon, since the filter is installed and noteCustomerMessage marks only
    // when m_icon exists.
    if (unread == m_unread)
        return;
    m_unread = unread;
    m_icon->setIcon(trayIconPicture(unread));
    m_icon->setToolTip(unread ? kUnreadToolTip : kToolTip);
}

} // namespace liaison
