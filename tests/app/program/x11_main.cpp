// Entry of the tests that need the real X display (global F2, the real
// executable). Without a display they are skipped.
#include "app/platform/threads_at_exit.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    liaison::letThreadsEndBeforeExit();
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
