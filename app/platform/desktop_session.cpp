/*
 * Reads the desktop session from environment variables through a lookup, so tests can supply their
 * own. From it the code derives which Qt platform to request, a log line, and whether the desktop
 * is GNOME or KDE.
 */
#include "app/platform/desktop_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace liaison {

DesktopSession desktopSessionFrom(const EnvironmentLookup& lookup)
{
    auto value = [&](const char* name) -> std::string {
        const char* v = lookup(name);
        return v ? std::string(v) : std::string();
    };
    DesktopSession s;
    s.sessionType = value("XDG_SESSION_TYPE");
    s.waylandDisplay = !value("WAYLAND_DISPLAY").empty();
    // Either sign is enough: a session type of wayland without WAYLAND_DISPLAY still counts as
    // Wayland.
    s.wayland = s.sessionType == "wayland" || s.waylandDisplay;
    s.x11Display = !value("DISPLAY").empty();
    s.desktop = value("XDG_CURRENT_DESKTOP");
    s.userPlatform = !value("QT_QPA_PLATFORM").empty();
    return s;
}

DesktopSession currentDesktopSession()
{
    return desktopSessionFrom([](const char* name) { return std::getenv(name); });
}

std::string platformToRequest(const DesktopSession& session)
{
    // X11 is requested only when an X display exists and the user set no QT_QPA_PLATFORM. The
    // empty result requests nothing.
    if (session.userPlatform || !session.x11Display)
        return {};
    return "xcb";
}

std::string describeSession(const DesktopSession& session)
{
    return "session type " + (session.sessionType.empty() ? std::string("unset") : session.sessionType) + ", desktop "
        + (session.desktop.empty() ? std::string("unset") : session.desktop) + ", Wayland display "
        + (session.waylandDisplay ? "set" : "unset") + ", X display " + (session.x11Display ? "set" : "unset");
}

bool isGnomeDesktop(const DesktopSession& session)
{
    std::string desktop = session.desktop;
    // GNOME is matched without regard to case, so "ubuntu:GNOME" matches. The KDE test below is
    // case-sensitive.
    std::transform(
        desktop.begin(), desktop.end(), desktop.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return desktop.find("gnome") != std::string::npos;
}

bool isKdeDesktop(const DesktopSession& session)
{
    return std::string_view(session.desktop).find("KDE") != std::string_view::npos;
}

} // namespace liaison
