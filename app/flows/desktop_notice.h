#pragma once
// The line on the account page that says what the desktop, rather than
// the program, decides on a Wayland session: where F2 comes from and, with
// no X display at all, placement and keeping on top too. Pure: the session
// and the portal's answer in, the words out.

#include "app/platform/desktop_session.h"

#include <string>

namespace liaison {

// Where the desktop's global-shortcut portal stands for our F2.
enum class PortalState {
    Asking, // asked, no answer yet
    Bound,  // the desktop delivers the shortcut to us
    // The desktop would bind it, but doing so opens its settings: only on
    // the user's click.
    AwaitingClick,
    Unavailable, // no portal, or it refused: F2 must come from elsewhere
};

struct DesktopNotice {
    std::string text; // UTF-8; empty: nothing to say
    // Show the button that adds the shortcut: GNOME's own, or the
    // portal's binding while it awaits a click.
    bool offerButton = false;
};

// `trayAvailable`: the desktop shows our tray icon, a way back to the
// hidden window; without it the line names another where F2 may fail.
DesktopNotice desktopNoticeFor(const DesktopSession& session, PortalState portal, bool trayAvailable = true);

} // namespace liaison
