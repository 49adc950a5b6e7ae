// Entry of the window tests that need no X11 feature: an offscreen screen
// of 1920 x 1080, so placement is the same as on the test display.
#include "app/platform/threads_at_exit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv)
{
    liaison::letThreadsEndBeforeExit();
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + LIAISON_OFFSCREEN_SCREENS);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
