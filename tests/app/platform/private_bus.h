#pragma once
// A session bus of the test program's own, so no test reaches the desktop
// the tests happen to run in. It activates nothing: a service exists only
// where a test puts its fake (no accessibility bus, no portal).

#include <QProcess>
#include <QTemporaryDir>

namespace liaison::test {

class PrivateBus {
public:
    // Starts the bus and points DBUS_SESSION_BUS_ADDRESS at it; false (and
    // a line on stderr) when it cannot.
    bool start();
    // Ends the bus.
    ~PrivateBus();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
};

} // namespace liaison::test
