// Liaison: start-up and the event loop. The program takes no command line.

#include "app/program.h"
#include "app/program_directory.h"
#include "text/diagnostic_log.h"

#include <QApplication>

int main(int, char** argv)
{
    // libcurl is not touched here: it loads and initialises itself at the
    // first fetch (thread-safely), after the window is up.
    liaison::enterWorkingFolder();
    // Beside the chat logs, for support; capped, with one older copy.
    liaison::diag::openFile("liaison.log");

    // Qt sees only the program's name, never the rest of the command line.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);

    liaison::ProgramHooks hooks;
    hooks.shippedFolder = liaison::programDirectory();
    liaison::Program program(std::move(hooks));
    if (!program.start())
        return -1; // fatal: nothing is saved
    QObject::connect(&program, &liaison::Program::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    return app.exec();
}
