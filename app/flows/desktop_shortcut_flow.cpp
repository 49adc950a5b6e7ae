/*
 * Drives F2 on Wayland sessions. start() opens the desktop's global-shortcut portal and binds the
 * toggle shortcut, and each portal signal updates m_portalState and redraws the notice row through
 * desktopNoticeFor. The row's button either completes a KDE binding that awaits the click, or
 * otherwise installs a GNOME custom shortcut through GnomeShortcutInstaller, whose result replaces
 * the notice. A portal activation presses the toggle key on the target label. On an X11 session
 * the flow neither opens the portal nor shows a notice.
 */
#include "app/flows/desktop_shortcut_flow.h"

#include "app/controls/label.h"
#include "app/platform/global_shortcut_portal.h"
#include "app/platform/gnome_shortcut.h"
#include "app/window/desktop_notice_row.h"
#include "text/diagnostic_log.h"

namespace liaison {

namespace {

// The portal binding and the GNOME shortcut use the same name and trigger.
const QString kShortcutId = QStringLiteral("toggle");
const QString kShortcutName = QStringLiteral("显示/隐藏 Liaison");
const QString kTrigger = QStringLiteral("F2");

// Added and AlreadyThere fill %1 with the command, and Failed fills it with gsettings' detail. A
// value outside the enum falls through to an empty line.
QString resultText(const GnomeShortcutResult& result, const QString& command)
{
    using Outcome = GnomeShortcutResult::Outcome;
    switch (result.outcome) {
    case Outcome::Added: return QStringLiteral("已添加系统快捷键：F2 → %1").arg(command);
    case Outcome::AlreadyThere: return QStringLiteral("系统快捷键已经有了：F2 → %1").arg(command);
    case Outcome::SchemaMissing:
        return QStringLiteral(
            "未能添加快捷键：此系统没有 GNOME 的快捷键设置（org.gnome.settings-daemon.plugins.media-keys）。");
    case Outcome::ToolMissing:
        return QStringLiteral("未能添加快捷键：找不到 gsettings 命令（在软件包 libglib2.0-bin 里）。");
    case Outcome::Failed: return QStringLiteral("未能添加快捷键：gsettings 出错（%1）。").arg(result.detail);
    }
    return {};
}

} // namespace

DesktopShortcutFlow::DesktopShortcutFlow(
    DesktopNoticeRow& row, Label& toggleTarget, const DesktopSession& session, const QString& toggleCommand)
    : m_row(row)
    , m_toggleTarget(toggleTarget)
    , m_session(session)
    , m_toggleCommand(toggleCommand)
{
    connect(&m_row, &DesktopNoticeRow::addShortcutRequested, this, &DesktopShortcutFlow::onShortcutButton);
    // On the first screen, while the portal is asked only once it is up.
    if (m_session.wayland)
        showNotice();
}

DesktopShortcutFlow::~DesktopShortcutFlow() = default;

void DesktopShortcutFlow::start()
{
    if (!m_session.wayland)
        return;
    if (!m_session.x11Display)
        diag::info("hotkey", "Wayland without an X display: placement, keeping on top and F2 are the desktop's");
    // The portal lives on the session bus and is held by the flow, so its connections end with it.
    m_portal = std::make_unique<GlobalShortcutPortal>(QDBusConnection::sessionBus());
    connect(m_portal.get(), &GlobalShortcutPortal::bound, this, [this](const QString& trigger) {
        diag::info("hotkey", "F2 bound through the desktop's global shortcuts, as \"" + trigger.toStdString() + "\"");
        // With an X display, Bound gives an empty notice; with Wayland alone, it gives the line
        // saying placement, keeping on top and F2 are the desktop's.
        m_portalState = PortalState::Bound;
        m_row.setAdding(false);
        showNotice();
        emit boundByDesktop();
    });
    connect(m_portal.get(), &GlobalShortcutPortal::unavailable, this, [this](const QString& reason) {
        diag::warning("hotkey", "F2 not bound through the desktop: " + reason.toStdString());
        m_portalState = PortalState::Unavailable;
        m_row.setAdding(false);
        showNotice();
    });
    connect(m_portal.get(), &GlobalShortcutPortal::activated, this, [this] { m_toggleTarget.pressToggleKey(); });
    // KDE's portal opens System Settings on the first binding: that waits
    // for the operator's click, and later starts find F2 kept.
    if (isKdeDesktop(m_session)) {
        // Set before bind, and the consentNeeded connection too, so a consent request raised
        // during bind is not missed.
        m_portal->askBeforeBinding();
        connect(m_portal.get(), &GlobalShortcutPortal::consentNeeded, this, [this] {
            diag::info("hotkey", "F2 not bound yet; binding it opens System Settings, so it waits for a click");
            m_portalState = PortalState::AwaitingClick;
            showNotice();
        });
    }
    m_portal->bind(kShortcutId, kShortcutName, kTrigger);
    // This shows the state as bind left it: Asking unless a signal already changed it.
    showNotice();
}

void DesktopShortcutFlow::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    // Before start(), or on X11, the flag is only stored. With the portal Unavailable and no tray,
    // the notice gains the sentence about --show.
    if (m_portal)
        showNotice();
}

void DesktopShortcutFlow::showNotice()
{
    const DesktopNotice notice = desktopNoticeFor(m_session, m_portalState, m_trayAvailable);
    m_row.setNotice(QString::fromStdString(notice.text), notice.offerButton);
}

void DesktopShortcutFlow::onShortcutButton()
{
    // In any state but AwaitingClick, or with no portal, the button installs the GNOME shortcut
    // instead.
    if (m_portalState != PortalState::AwaitingClick || !m_portal)
        return addGnomeShortcut();
    diag::info("hotkey", "binding F2 through the desktop, on the operator's click");
    // Back to Asking, with the row showing progress until bound or unavailable arrives.
    m_portalState = PortalState::Asking;
    m_row.setAdding(true);
    m_portal->bindNow();
}

void DesktopShortcutFlow::addGnomeShortcut()
{
    // Created on the first click and connected once.
    if (!m_gnome) {
        m_gnome = std::make_unique<GnomeShortcutInstaller>();
        connect(m_gnome.get(), &GnomeShortcutInstaller::finished, this, &DesktopShortcutFlow::onGnomeShortcutAdded);
    }
    // A click while an install is running is ignored.
    if (m_gnome->busy())
        return;
    // Before adding: the answer may come at once (no gsettings at all).
    m_row.setAdding(true);
    m_gnome->add({kShortcutName, m_toggleCommand, kTrigger});
}

void DesktopShortcutFlow::onGnomeShortcutAdded(const GnomeShortcutResult& result)
{
    using Outcome = GnomeShortcutResult::Outcome;
    m_row.setAdding(false);
    switch (result.outcome) {
    case Outcome::Added: diag::info("hotkey", "GNOME shortcut for F2 added at " + result.path.toStdString()); break;
    case Outcome::AlreadyThere:
        diag::info("hotkey", "GNOME shortcut for F2 already at " + result.path.toStdString());
        break;
    case Outcome::SchemaMissing: diag::warning("hotkey", "GNOME shortcut not added: no media-keys schema"); break;
    case Outcome::ToolMissing: diag::warning("hotkey", "GNOME shortcut not added: no gsettings command"); break;
    case Outcome::Failed: diag::warning("hotkey", "GNOME shortcut not added: " + result.detail.toStdString()); break;
    }
    // The button stays offered after every outcome, so the operator can try again.
    m_row.setNotice(resultText(result, m_toggleCommand), true);
}

} // namespace liaison
