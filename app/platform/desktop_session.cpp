#include "app/platform/desktop_session.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace liaison {

namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

DesktopSession readDesktopSession()
{
    DesktopSession session;
    session.wayland
        = lowerCase(environmentValue("XDG_SESSION_TYPE")) == "wayland" || !environmentValue("WAYLAND_DISPLAY").empty();
    session.x11Display = !environmentValue("DISPLAY").empty();
    session.desktop = environmentValue("XDG_CURRENT_DESKTOP");
    return session;
}

bool isGnomeDesktop(const DesktopSession& session)
{
    // A list of names ("ubuntu:GNOME", "GNOME-Classic:GNOME"); any of them
    // naming GNOME counts.
    return lowerCase(session.desktop).find("gnome") != std::string::npos;
}

} // namespace liaison
