#pragma once
// The program's command line: no argument starts the program (or brings a
// running copy of the same data folder forward); one option acts on the
// running copy or answers a question. Qt-free and pure, so the rules can be
// tested without starting anything.

#include <string>
#include <vector>

namespace liaison {

enum class CommandKind {
    Start,   // no argument: start, or show the running copy
    Show,    // --show: show the running copy, or start one
    Toggle,  // --toggle: hide or show the running copy, or start one
    Hide,    // --hide: hide the running copy; nothing when none runs
    Help,    // --help: the usage on stdout
    Version, // --version: the version on stdout
    Invalid, // anything else: the usage on stderr, exit status 2
};

struct Command {
    CommandKind kind = CommandKind::Start;
    std::string error; // for Invalid: what was wrong, for the operator
};

// argv[0] is the program's name and is not looked at.
Command parseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line break.
std::string usageText(const std::string& programName);

// The word a running copy receives for a command ("show", "toggle",
// "hide"); empty for the kinds that are not sent.
std::string requestWordOf(CommandKind kind);

} // namespace liaison
