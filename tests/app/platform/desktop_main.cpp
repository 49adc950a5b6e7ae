// Entry of the desktop tests: an offscreen screen of 1920 x 1080 and a
// private session bus of our own, so that no test reaches the desktop the
// tests happen to run in. The bus activates nothing: a portal exists only
// where a test puts its fake.
#include "app/platform/threads_at_exit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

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

int main(int argc, char** argv)
{
    liaison::letThreadsEndBeforeExit();
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir busDir;
    const QString configPath = busDir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!busDir.isValid() || !config.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write the private bus's configuration\n");
        return 1;
    }
    config.write(QString::fromLatin1(kBusConfig).arg(busDir.path()).toUtf8());
    config.close();
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) {
        std::fprintf(stderr, "cannot start a private session bus (dbus-daemon)\n");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());

    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + LIAISON_OFFSCREEN_SCREENS);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    bus.kill();
    bus.waitForFinished(2000);
    return result;
}
