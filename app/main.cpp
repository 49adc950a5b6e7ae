// Liaison: the command line, one copy per data folder, start-up and the
// event loop.

#include "app/platform/desktop_session.h"
#include "app/platform/background_step.h"
#include "app/platform/font_configuration.h"
#include "app/platform/session_bus.h"
#include "app/platform/threads_at_exit.h"
#include "app/program.h"
#include "app/startup/command_line.h"
#include "app/startup/folders.h"
#include "app/startup/single_copy.h"
#include "app/window/main_window.h"
#include "text/diagnostic_log.h"
#include "translate/language_detection.h"

#include <QApplication>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string canonicalCurrentFolder(const std::string& fallback)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(std::filesystem::current_path(error), error);
    return error ? fallback : folder.string();
}

void say(std::FILE* stream, const std::string& line)
{
    std::fputs(line.c_str(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace liaison;
#if defined(__SANITIZE_ADDRESS__)
    // The leak check at exit must not meet Qt's threads half ended.
    letThreadsEndBeforeExit();
#endif
    // Every customer line is detected: keep CLD2's buffers on the heap.
    keepHeapTopForDetection();
    const std::string name = std::filesystem::path(argc > 0 ? argv[0] : "liaison").filename().string();
    const Command command = parseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (command.kind) {
    case CommandKind::Help: say(stdout, usageText(name)); return 0;
    case CommandKind::Version: say(stdout, name + " " LIAISON_VERSION "\n"); return 0;
    case CommandKind::Invalid: say(stderr, name + ": " + command.error + "\n" + usageText(name)); return 2;
    default: break;
    }

    // Placement, keeping on top and the F2 grab need X; a Wayland session
    // offers it through Xwayland. A platform the user chose wins.
    const DesktopSession session = currentDesktopSession();
    if (const std::string platform = platformToRequest(session); !platform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform));

    // The working folder may be made here; nothing is written into it
    // before this process knows it is the folder's only copy.
    const std::string folder = enterWorkingFolder();
    CopyClaim claim = claimCopy(canonicalCurrentFolder(folder), requestWordOf(command.kind));
    switch (claim.outcome) {
    case CopyClaim::Outcome::Delivered:
        say(stderr,
            name + ": already running for this data folder; passed it \"" + requestWordOf(command.kind) + "\"\n");
        return 0;
    case CopyClaim::Outcome::NotAnswered:
        say(stderr,
            name + ": a copy is running for this data folder but did not answer"
                + (claim.socketPath.empty() ? " (it cannot be reached: " + claim.why + ")" : std::string()) + "\n");
        return 1;
    case CopyClaim::Outcome::First:
        if (command.kind == CommandKind::Hide) {
            say(stderr, name + ": not running for this data folder; nothing to hide\n");
            return 0;
        }
        break;
    case CopyClaim::Outcome::Unguarded:
        // Whether a copy runs cannot be told: a command never starts a
        // second full copy on the same data folder.
        if (command.kind == CommandKind::Hide || command.kind == CommandKind::Show
            || command.kind == CommandKind::Toggle) {
            say(stderr, name + ": cannot reach a running copy (" + claim.why + "); nothing done\n");
            return 1;
        }
        break;
    }

    // This copy will show the window: the fonts are read meanwhile.
    BackgroundStep fonts;
    fonts.start(readFontConfiguration);

    // Beside the chat logs, for support; capped, with one older copy.
    // libcurl is not touched here: it loads and initialises itself at the
    // first fetch (thread-safely), after the window is up.
    diag::openFile("liaison.log");
    if (!claim.note.empty())
        diag::warning("app",
            "runtime folder not safe (" + claim.note + ")"
                + (claim.socketPath.empty() ? std::string()
                                            : "; the copy's socket is in "
                            + std::filesystem::path(claim.socketPath).parent_path().string()));
    if (claim.outcome == CopyClaim::Outcome::Unguarded || (claim.lock && claim.socketPath.empty()))
        diag::warning("app", "a second start will not find this copy: " + claim.why);

    // Without a session bus, nothing the program or Qt does may start one.
    if (!keepSessionBusFromStartingOne())
        diag::info("app", "no session bus: desktop services through D-Bus are off");
    // Qt sees only the program's name, never the rest of the command line.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    diag::info("app", "platform " + QGuiApplication::platformName().toStdString() + "; " + describeSession(session));

    ProgramHooks hooks;
    hooks.shippedFolder = programDirectory();
    fonts.join(); // the window measures its text as it is built
    Program program(std::move(hooks));
    if (!program.start())
        return -1; // fatal: nothing is saved
    QObject::connect(&program, &Program::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // Declared after the claim, so it stops listening before the lock goes.
    CopyServer copies;
    if (claim.lock && !claim.socketPath.empty()) {
        std::string why;
        if (!copies.listen(claim.socketPath, &why))
            diag::warning("app", "a second start will not find this copy: " + why);
        QObject::connect(&copies, &CopyServer::requested, &program,
            [&program](const QString& word) { applyCopyRequest(&program.window(), word); });
    }
    return app.exec();
}
