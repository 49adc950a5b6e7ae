// Tests on the real X display: the global F2 grab, and the real executable
// ending through the shutdown sequence on SIGTERM, SIGINT and SIGHUP.

#include "app/controls/label.h"
#include "program_fixture.h"
#include "storage/chat_log.h"
#include "text/date_text.h"
#include "text/file_ops.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace liaison;
using namespace liaison::test;

namespace {

bool onX11()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

void pressF2()
{
    ASSERT_EQ(std::system("xdotool key F2"), 0);
}

// Another client holding F2 (with every lock variant), as a second copy or
// another program would.
class ForeignF2Grab {
public:
    ForeignF2Grab()
        : m_display(XOpenDisplay(nullptr))
    {
        m_keycode = XKeysymToKeycode(m_display, XK_F2);
        for (unsigned mods : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
            XGrabKey(m_display, m_keycode, mods, DefaultRootWindow(m_display), True, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }
    ~ForeignF2Grab() { XCloseDisplay(m_display); }

private:
    Display* m_display;
    int m_keycode = 0;
};

class X11Test : public ProgramTest {
protected:
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "needs an X display";
    }
};

TEST_F(X11Test, F2TogglesTheWindowFromAnywhere)
{
    startProgram(/*hotKey=*/true);
    ASSERT_NE(program->hotKeyId(), 0);
    ASSERT_TRUE(window().isVisible());

    pressF2();
    EXPECT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    pressF2();
    EXPECT_TRUE(waitUntil([&] { return window().isVisible(); }));
}

// What a window manager hears on the root window: the requests to keep a
// window above, window by window.
class AboveRequests {
public:
    AboveRequests()
        : m_display(XOpenDisplay(nullptr))
        , m_state(XInternAtom(m_display, "_NET_WM_STATE", False))
        , m_above(XInternAtom(m_display, "_NET_WM_STATE_ABOVE", False))
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }
    ~AboveRequests() { XCloseDisplay(m_display); }

    // How many "add above" requests came for `window` since the last call.
    int takeFor(unsigned long window)
    {
        XSync(m_display, False);
        int count = 0;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            const XClientMessageEvent& message = event.xclient;
            if (event.type == ClientMessage && message.window == window && message.message_type == m_state
                && message.data.l[0] == 1 && static_cast<Atom>(message.data.l[1]) == m_above)
                ++count;
        }
        return count;
    }

private:
    Display* m_display;
    Atom m_state;
    Atom m_above;
};

// Qt says "above" before it maps the window; a window manager still
// handling the last unmap can drop that. Each time the window is back on
// screen, the program asks again.
TEST_F(X11Test, EveryReturnOnScreenAsksToBeKeptAbove)
{
    AboveRequests requests;
    startProgram(/*hotKey=*/true);
    const unsigned long id = window().windowHandle()->winId();
    ASSERT_TRUE(waitUntil([&] { return window().windowHandle()->isExposed(); }));
    EXPECT_TRUE(waitUntil([&] { return requests.takeFor(id) == 1; }));

    for (int round = 0; round < 2; ++round) {
        pressF2();
        ASSERT_TRUE(waitUntil([&] { return !window().windowHandle()->isExposed(); }));
        QTest::qWait(100);
        EXPECT_EQ(requests.takeFor(id), 0) << "a hidden window asks for nothing";
        pressF2();
        ASSERT_TRUE(waitUntil([&] { return window().windowHandle()->isExposed(); }));
        EXPECT_TRUE(waitUntil([&] { return requests.takeFor(id) == 1; })) << "round " << round;
    }
}

TEST_F(X11Test, RefusedGrabIsSilentAndTheRestWorks)
{
    ForeignF2Grab other;
    startProgram(/*hotKey=*/true);
    EXPECT_EQ(program->hotKeyId(), 0);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(messages.texts.empty());

    pressF2();
    QTest::qWait(300);
    EXPECT_TRUE(window().isVisible());

    QTest::mousePress(controls().hideButton, Qt::LeftButton);
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(messages.texts.size(), 1u);
}

// The real executable, copied into a fresh directory so that everything it
// writes lands there.
class ExecutableTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        executable = programDir.file("liaison");
        std::filesystem::copy_file(LIAISON_EXECUTABLE, executable);
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        X11Test::TearDown();
    }

    void launch()
    {
        // Started from elsewhere: the program must find its own directory.
        process.setWorkingDirectory(QStringLiteral("/"));
        process.start(QString::fromStdString(executable), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Waits until the program has a visible window; its id, or "".
    std::string waitForWindow()
    {
        const std::string command = "timeout 20 xdotool search --sync --onlyvisible --pid "
            + std::to_string(process.processId()) + " 2>/dev/null | head -n 1";
        std::string id;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char line[64] = {};
            if (fgets(line, sizeof line, pipe))
                id = line;
            pclose(pipe);
        }
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
        return id;
    }

    bool todaysLogExists()
    {
        const std::string name = nativePath(todayLogPath(systemClock()));
        return TempProgramDir::existsNative(programDir.file(name));
    }

    std::string executable;
    QProcess process;
};

TEST_F(ExecutableTest, TerminationSignalsRunTheShutdownSequence)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::filesystem::remove_all(programDir.file("聊天记录"));
        std::filesystem::remove(programDir.file("setting.ini"));
        launch();
        ASSERT_FALSE(waitForWindow().empty()) << signal;

        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000)) << signal;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(process.exitCode(), 0) << signal << "\n" << process.readAllStandardError().toStdString();
        EXPECT_TRUE(todaysLogExists()) << signal;
        EXPECT_TRUE(TempProgramDir::existsNative(programDir.file("setting.ini"))) << signal;
        // The skin engine was written beside the program, not in "/".
        EXPECT_TRUE(TempProgramDir::existsNative(programDir.file("SkinH_EL.dll"))) << signal;
    }
}

TEST_F(ExecutableTest, SecondCopyRunsWithoutF2)
{
    startProgram(/*hotKey=*/true); // the first copy holds F2
    ASSERT_NE(program->hotKeyId(), 0);
    launch();
    ASSERT_FALSE(waitForWindow().empty());

    pressF2(); // reaches the first copy only
    EXPECT_TRUE(waitUntil([&] { return !window().isVisible(); }));
    EXPECT_EQ(process.state(), QProcess::Running);

    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(ExecutableTest, UnloadableSkinEngineEndsWithMinusOneAndSavesNothing)
{
    TempProgramDir::writeNative(programDir.file("SkinH_EL.dll"), "not a library");
    launch();
    const std::string box = waitForWindow(); // the error box
    ASSERT_FALSE(box.empty());
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + box + " key Return").c_str()), 0);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 255); // -1 as an exit status
    EXPECT_FALSE(TempProgramDir::existsNative(programDir.file("聊天记录")));
    EXPECT_FALSE(TempProgramDir::existsNative(programDir.file("setting.ini")));
}

} // namespace
