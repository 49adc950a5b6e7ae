#include "app/platform/session_bus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <cstdlib>

#include <sys/stat.h>

namespace liaison {

bool sessionBusAnnounced(const EnvironmentLookup& lookup, const std::function<bool(const std::string&)>& isSocket)
{
    const char* address = lookup("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    // libdbus looks there before it would start a bus of its own.
    const char* runtime = lookup("XDG_RUNTIME_DIR");
    return runtime && *runtime && isSocket(std::string(runtime) + "/bus");
}

bool keepSessionBusFromStartingOne()
{
    const bool announced = sessionBusAnnounced([](const char* name) { return std::getenv(name); },
        [](const std::string& path) {
            struct stat status {};
            return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
        });
    if (announced)
        return true;
    // Qt keeps the first answer for the process's session bus, failed or
    // not; "disabled:" is an address libdbus refuses without starting
    // anything.
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool wasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArrayLiteral("disabled:"));
    (void)QDBusConnection::sessionBus().isConnected();
    if (wasSet)
        qputenv("DBUS_SESSION_BUS_ADDRESS", before);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return false;
}

} // namespace liaison
