#pragma once
// Keeping a window above the others, asked of the window manager while the
// window is on screen. Qt states "above" in the window's properties before
// it maps the window; a window manager still busy with the same window's
// last unmap can take that state away as it manages it again, and the
// window comes back as an ordinary one. The request made once the window
// is on screen is the one every window manager acts on. One file per
// platform implements it.

class QWindow;

namespace liaison {

// Asks the window manager to keep this shown window above the others.
// Does nothing where the platform has no such request (on Qt's Wayland
// platform the desktop decides).
void askToKeepAbove(QWindow* window);

} // namespace liaison
