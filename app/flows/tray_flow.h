#pragma once
// The way back to a hidden window that every desktop offers: an icon in
// the system tray (a StatusNotifierItem on KDE and on GNOME with the
// AppIndicator extension, the X tray elsewhere). A click shows or hides
// the window; its menu has 显示/隐藏 and 退出. A customer message that
// arrives while the window is hidden marks the icon until the window is
// shown. Where the desktop has no tray there is no icon and nothing else
// changes. UI thread.

#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

class QMenu;
class QWidget;

namespace liaison {

class TrayFlow : public QObject {
    Q_OBJECT
public:
    // `window` outlives the flow; 退出 closes it as its own close does.
    explicit TrayFlow(QWidget& window);
    ~TrayFlow() override;

    // Asks the desktop for its tray and shows the icon there. Asking may
    // wait on the session bus: the program calls it after the first frame.
    // Once; until then there is no icon.
    void start();

    // Whether the desktop has a tray, so the icon is there.
    bool available() const { return m_icon != nullptr; }
    bool unread() const { return m_unread; }
    // A customer message has arrived: marked if the window is not in view.
    void noteCustomerMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void setUnread(bool unread);
    bool windowInView() const;

    QWidget& m_window;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_unread = false;
};

} // namespace liaison
