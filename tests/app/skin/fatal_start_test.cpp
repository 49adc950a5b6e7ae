// The one fatal condition: a "SkinH_EL.dll" beside the program that is no
// loadable engine. The program shows its error box and exits with -1 without
// saving anything. Needs an X display (the box is dismissed with xdotool).

#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

using skintest::readFile;
using skintest::writeFile;

QString runXdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Presses Enter on the program's visible window (its error box) until the
// program ends; false when it never ended.
bool dismissUntilFinished(QProcess& program)
{
    // When the box goes between xdotool's press and its release, xdotool
    // dies of the vanished window and the server keeps Return held down,
    // repeating it into whatever window the next test gives the focus.
    struct ReleaseReturn {
        ~ReleaseReturn() { runXdotool({QStringLiteral("keyup"), QStringLiteral("Return")}); }
    } release;
    const QString pid = QString::number(program.processId());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (program.waitForFinished(200))
            return true;
        const QString ids
            = runXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid});
        const QString id = ids.section(QLatin1Char('\n'), 0, 0);
        // Sent to that window only: other tests may share the display.
        if (!id.isEmpty())
            runXdotool({QStringLiteral("key"), QStringLiteral("--window"), id, QStringLiteral("Return")});
    }
    program.kill();
    program.waitForFinished(3000);
    return false;
}

TEST(FatalStart, BrokenSkinLibraryExitsMinusOneAndSavesNothing)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs an X display and xdotool";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString exe = dir.filePath(QStringLiteral("liaison"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LIAISON_EXECUTABLE), exe));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFileDevice::ExeOwner);
    const QByteArray garbage = QByteArray("not a library, just bytes\n").repeated(64);
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("SkinH_EL.dll")), garbage));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the real X11 platform, so the box can be answered
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QDir::rootPath()); // the program must find its own directory
    program.start(exe, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(dismissUntilFinished(program)) << "the program did not end after its error box";

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 255);
    // Nothing saved: no settings, no last answers, no chat log.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("setting.ini"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("me.txt"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("you.txt"))));
    const QDir logs(dir.filePath(QStringLiteral("聊天记录")));
    EXPECT_TRUE(!logs.exists() || logs.entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The existing file is left as it was, not replaced by the embedded engine.
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("SkinH_EL.dll"))) == garbage);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
