/*
 * Turns argv into a Command: no option means Start, one known option maps through a fixed table,
 * and anything else is Invalid with a reason. requestWordOf then gives the word sent to a running
 * copy.
 */
#include "app/startup/command_line.h"

namespace liaison {

Command parseCommandLine(const std::vector<std::string>& arguments)
{
    if (arguments.size() <= 1)
        return {};
    // Two or more options are refused outright; for example {"prog", "--show", "--hide"} is
    // Invalid before either option is looked at.
    if (arguments.size() > 2)
        return {CommandKind::Invalid, "one option at most"};
    const std::string& option = arguments[1];
    struct Known {
        const char* name;
        CommandKind kind;
    };
    static const Known known[] = {
        {"--show", CommandKind::Show},
        {"--toggle", CommandKind::Toggle},
        {"--hide", CommandKind::Hide},
        {"--help", CommandKind::Help},
        {"-h", CommandKind::Help},
        {"--version", CommandKind::Version},
    };
    // Matching is exact and case-sensitive: "-h" and "--help" both give Help, while "--Show" or
    // "--show=1" is Invalid.
    for (const Known& k : known)
        if (option == k.name)
            return {k.kind, {}};
    return {CommandKind::Invalid, "unknown option: " + option};
}

std::string usageText(const std::string& programName)
{
    return "Usage: " + programName
        + " [--show | --toggle | --hide | --help | --version]\n"
          "\n"
          "Without an option, starts the assistant; when it already runs for the\n"
          "same data folder, that copy is shown instead.\n"
          "\n"
          "  --show     show the running copy (start one if none runs)\n"
          "  --toggle   hide the running copy, or show it when hidden\n"
          "             (start one if none runs); bind a key to this\n"
          "  --hide     hide the running copy (nothing if none runs)\n"
          "  --help     print this help\n"
          "  --version  print the version\n";
}

std::string requestWordOf(CommandKind kind)
{
    switch (kind) {
    // Start maps to "show" because a plain start, with a copy already running, brings that copy
    // forward.
    case CommandKind::Start:
    case CommandKind::Show: return "show";
    case CommandKind::Toggle: return "toggle";
    case CommandKind::Hide: return "hide";
    case CommandKind::Help:
    case CommandKind::Version:
    case CommandKind::Invalid: return {};
    }
    return {};
}

} // namespace liaison
