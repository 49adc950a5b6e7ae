/*
 * Writes a bus configuration into a temporary folder, runs dbus-daemon on it and exports the
 * address the daemon prints. Call start before anything opens a session-bus connection; the
 * destructor kills the daemon if it still runs.
 */
#include "private_bus.h"

#include <QFile>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

namespace liaison::test {

namespace {

// The %1 is filled with the temporary folder, so the socket lives there. Any connection may own
// any name and send anywhere, so each test's fake can take the name it needs.
constexpr char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

bool PrivateBus::start()
{
    const QString configPath = m_folder.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!m_folder.isValid() || !config.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the private bus's configuration\n");
        return false;
    }
    config.write(QString::fromLatin1(kBusConfig).arg(m_folder.path()).toUtf8());
    config.close();
    // A test program ended by a time-out or a crash takes its bus along.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // With --print-address the daemon's first output line is its address, so readable output means
    // the bus is listening.
    if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start a private session bus (dbus-daemon)\n");
        return false;
    }
    // trimmed drops the trailing newline; only connections opened after this point use the
    // address.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_daemon.readLine().trimmed());
    return true;
}

PrivateBus::~PrivateBus()
{
    // A daemon that never started or already exited is left alone.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
}

} // namespace liaison::test
