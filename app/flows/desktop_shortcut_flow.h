#pragma once
// F2 where the desktop, not an X server, hears the keys (Wayland
// sessions): asks the desktop's global-shortcut portal for it, and says on
// the account page what the operator must do where the portal cannot give
// it, with a button that adds it as a GNOME system shortcut. On an X11
// session it does nothing. Runs on the UI thread and never waits: the
// portal's and gsettings' answers come as events.

#include "app/flows/desktop_notice.h"
#include "app/platform/desktop_session.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

namespace liaison {

class DesktopNoticeRow;
class GlobalShortcutPortal;
class GnomeShortcutInstaller;
class Label;
struct GnomeShortcutResult;

class DesktopShortcutFlow : public QObject {
    Q_OBJECT
public:
    // `row` shows what the flow says; `toggleTarget` gets each press as its
    // toggleKeyPressed, as the X grab delivers F2. `toggleCommand` is the command
    // line a system shortcut runs. Row and target outlive the flow.
    DesktopShortcutFlow(
        DesktopNoticeRow& row, Label& toggleTarget, const DesktopSession& session, const QString& toggleCommand);
    ~DesktopShortcutFlow() override;

    // On a Wayland session, asks the portal on the session bus for F2 and
    // says what is known so far. Elsewhere it leaves the session bus alone:
    // asking for it where there is none would start one that outlives us.
    void start();
    PortalState portalState() const { return m_portalState; }
    // Whether the tray icon is there as a way back; said in the notice.
    void setTrayAvailable(bool available);

signals:
    // The desktop itself delivers F2 from now on, whichever window has the
    // focus; a grab of the same key elsewhere would toggle twice.
    void boundByDesktop();

private:
    void showNotice();
    // The notice's button: the portal's binding while it waits for a
    // click, GNOME's own shortcut otherwise.
    void onShortcutButton();
    void addGnomeShortcut();
    void onGnomeShortcutAdded(const GnomeShortcutResult& result);

    DesktopNoticeRow& m_row;
    Label& m_toggleTarget;
    DesktopSession m_session;
    QString m_toggleCommand;
    PortalState m_portalState = PortalState::Asking;
    bool m_trayAvailable = true;
    std::unique_ptr<GlobalShortcutPortal> m_portal;
    std::unique_ptr<GnomeShortcutInstaller> m_gnome;
};

} // namespace liaison
