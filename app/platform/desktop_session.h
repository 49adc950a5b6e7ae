#pragma once
// What kind of desktop session the program runs in, read from the
// environment the session gives its programs. Qt-free; the start-up uses
// it to choose Qt's platform before the application object exists, and
// the window uses it to say what the desktop decides on a Wayland session.

#include <functional>
#include <string>

namespace liaison {

struct DesktopSession {
    bool wayland = false;        // XDG_SESSION_TYPE=wayland or WAYLAND_DISPLAY set
    bool x11Display = false;     // DISPLAY set: an X server (Xwayland too) is reachable
    std::string desktop;         // XDG_CURRENT_DESKTOP ("GNOME", "KDE", ...); "" when unset
    std::string sessionType;     // XDG_SESSION_TYPE as given; "" when unset
    bool waylandDisplay = false; // WAYLAND_DISPLAY set
    bool userPlatform = false;   // QT_QPA_PLATFORM set: the user chose Qt's platform
};

// An environment variable's value; nullptr when unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// From the given lookup; an empty value counts as unset.
DesktopSession desktopSessionFrom(const EnvironmentLookup& lookup);
// From this process's environment.
DesktopSession currentDesktopSession();

// Qt's platform to ask for: "xcb" when an X display is reachable and the
// user has not chosen, since placement, keeping on top and the F2 grab all
// need X; "" to leave the choice to Qt (the user's own, or Wayland alone).
std::string platformToRequest(const DesktopSession& session);

// A Wayland session with no X display: placement, keeping on top and
// global keys are the compositor's to decide.
inline bool waylandOnly(const DesktopSession& session)
{
    return session.wayland && !session.x11Display;
}

// Whether the desktop is GNOME (alone or among the names it gives, as in
// "ubuntu:GNOME").
bool isGnomeDesktop(const DesktopSession& session);
// Whether it is KDE Plasma ("KDE" among the names).
bool isKdeDesktop(const DesktopSession& session);

// One line for the diagnostic log: the session type and displays.
std::string describeSession(const DesktopSession& session);

} // namespace liaison
