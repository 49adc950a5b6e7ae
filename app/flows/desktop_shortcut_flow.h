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
#include <functional>
#include <memory>

namespace liaison {

class DesktopNoticeRow;
class GlobalShortcutPortal;
class GnomeShortcutInstaller;
class Label;
struct GnomeShortcutResult;

// The identifier a press from the desktop carries to the toggle target.
inline constexpr int kDesktopShortcutId = -1;

class DesktopShortcutFlow : public QObject {
    Q_OBJECT
public:
    // `row` shows what the flow says; `toggleTarget` gets each press as its
    // feedback, as the X grab delivers F2. `toggleCommand` is the command
    // line a system shortcut runs. Row and target outlive the flow.
    DesktopShortcutFlow(
        DesktopNoticeRow& row, Label& toggleTarget, const DesktopSession& session, const QString& toggleCommand);
    ~DesktopShortcutFlow() override;

    // On a Wayland session, connects to `bus` and asks the portal there
    // for F2; elsewhere it never connects. What is known so far is on the
    // row from the flow's construction on.
    void start(const std::function<QDBusConnection()>& bus);
    PortalState portalState() const { return m_portalState; }

private:
    void showNotice();
    void addGnomeShortcut();
    void onGnomeShortcutAdded(const GnomeShortcutResult& result);

    DesktopNoticeRow& m_row;
    Label& m_toggleTarget;
    DesktopSession m_session;
    QString m_toggleCommand;
    PortalState m_portalState = PortalState::Asking;
    std::unique_ptr<GlobalShortcutPortal> m_portal;
    std::unique_ptr<GnomeShortcutInstaller> m_gnome;
};

} // namespace liaison
