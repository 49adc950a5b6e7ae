// Entry of the pane and storage window tests: no X11 feature is involved.
#include "app/platform/threads_at_exit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>

int main(int argc, char** argv)
{
    liaison::letThreadsEndBeforeExit();
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
