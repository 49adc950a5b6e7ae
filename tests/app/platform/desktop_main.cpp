// Entry of the desktop tests: an offscreen screen of 1920 x 1080 and a
// private session bus of our own (private_bus.h).
#include "app/platform/threads_at_exit.h"
#include "private_bus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv)
{
    liaison::letThreadsEndBeforeExit();
    ::testing::InitGoogleTest(&argc, argv);

    liaison::test::PrivateBus bus;
    if (!bus.start())
        return 1;

    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + LIAISON_OFFSCREEN_SCREENS);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
