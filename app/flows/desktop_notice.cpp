#include "app/flows/desktop_notice.h"

#include <string_view>

namespace liaison {

namespace {

DesktopNotice waylandNotice(const DesktopSession& session, PortalState portal)
{
    // An X11 session: the X server places the window, keeps it on top and
    // hands us F2 itself.
    if (!session.wayland)
        return {};
    const bool gnome = isGnomeDesktop(session);
    if (session.x11Display) {
        // Through the desktop's Xwayland the window is placed and kept on
        // top as on X11; only F2 needs the desktop, and only while the
        // portal cannot give it.
        if (portal == PortalState::AwaitingClick)
            return {"F2 尚未绑定：点击右侧按钮，在 KDE 打开的 “系统设置 → 快捷键” 中确认，"
                    "即可在任何窗口中显示/隐藏本窗口。",
                true};
        if (portal != PortalState::Unavailable)
            return {};
        if (gnome)
            return {"在此桌面上，F2 须设为系统快捷键，才能在任何窗口中显示/隐藏本窗口。", true};
        if (isKdeDesktop(session))
            return {"在此桌面上，F2 须在 “系统设置 → 快捷键” 中绑定到 “liaison --toggle”（见 README），"
                    "才能在任何窗口中显示/隐藏本窗口。",
                false};
        return {
            "在此桌面上，F2 须由桌面绑定到 “liaison --toggle”，才能在任何窗口中显示/隐藏本窗口（见 README）。", false};
    }
    // Wayland alone: the compositor decides where windows go and which is
    // on top, whatever we ask.
    if (portal == PortalState::AwaitingClick)
        return {"在此桌面上，窗口的位置和置顶由桌面决定；F2 尚未绑定：点击右侧按钮，"
                "在 KDE 打开的 “系统设置 → 快捷键” 中确认。",
            true};
    if (portal != PortalState::Unavailable)
        return {"在此桌面上，窗口的位置、置顶和 F2 由桌面决定。", false};
    if (gnome)
        return {"在此桌面上，窗口的位置和置顶由桌面决定；F2 须设为系统快捷键。", true};
    if (isKdeDesktop(session))
        return {
            "在此桌面上，窗口的位置和置顶由桌面决定；F2 须在 “系统设置 → 快捷键” 中绑定到 “liaison --toggle”。", false};
    return {"在此桌面上，窗口的位置和置顶由桌面决定；F2 须由桌面绑定到 “liaison --toggle”（见 README）。", false};
}

} // namespace

DesktopNotice desktopNoticeFor(const DesktopSession& session, PortalState portal, bool trayAvailable)
{
    DesktopNotice notice = waylandNotice(session, portal);
    if (!trayAvailable && portal == PortalState::Unavailable && !notice.text.empty())
        notice.text += "此桌面没有托盘图标：也可运行 “liaison --show” 找回窗口。";
    return notice;
}

} // namespace liaison
