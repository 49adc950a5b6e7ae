#pragma once
// The session bus, only where one exists. Asked for with none announced,
// libdbus starts one of its own (dbus-launch and a dbus-daemon) that
// outlives the program; Qt asks by itself on X11 (its accessibility bridge,
// its tray icon). Call before the application object exists.

#include "app/platform/desktop_session.h"

#include <functional>
#include <string>

namespace liaison {

// Whether the environment announces a session bus: an address in
// DBUS_SESSION_BUS_ADDRESS, or the user bus's socket in XDG_RUNTIME_DIR.
// `isSocket` tells whether a path is a socket.
bool sessionBusAnnounced(const EnvironmentLookup& lookup, const std::function<bool(const std::string&)>& isSocket);

// With no bus announced, makes the process's session bus a failed
// connection once and for all, so no later ask starts one; the
// environment is left as it was for the programs we start. Returns
// whether a bus was announced.
bool keepSessionBusFromStartingOne();

} // namespace liaison
