#pragma once
// What kind of desktop session the program runs in, as the session's
// environment says: Wayland or X11, whether an X display is reachable, and
// which desktop. Read once at start; cheap, no I/O beyond the environment.

#include <string>

namespace liaison {

struct DesktopSession {
    bool wayland = false;    // XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY set
    bool x11Display = false; // DISPLAY set (an X server, or the desktop's Xwayland)
    std::string desktop;     // XDG_CURRENT_DESKTOP, e.g. "GNOME" or "ubuntu:GNOME"
};

DesktopSession readDesktopSession();

// Whether the desktop is GNOME (alone or as one of the names it gives).
bool isGnomeDesktop(const DesktopSession& session);

} // namespace liaison
