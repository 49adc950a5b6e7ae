// What start-up decides before any window exists: the command line, Qt's
// platform for the session, and the name of the copy's socket.

#include "app/platform/desktop_session.h"
#include "app/startup/command_line.h"
#include "app/startup/single_copy.h"

#include <gtest/gtest.h>

#include <map>

namespace liaison {
namespace {

// Each row pairs an argument list with the kind parseCommandLine must return. An empty list, with
// no program name at all, still means Start. Options must match exactly: a different case, an
// "=value" suffix, a bare word, an empty argument or two options together each give Invalid.
TEST(CommandLine, OptionsAndErrors)
{
    struct Row {
        std::vector<std::string> arguments;
        CommandKind kind;
    };
    const Row rows[] = {
        {{"liaison"}, CommandKind::Start},
        {{}, CommandKind::Start},
        {{"liaison", "--show"}, CommandKind::Show},
        {{"liaison", "--toggle"}, CommandKind::Toggle},
        {{"liaison", "--hide"}, CommandKind::Hide},
        {{"liaison", "--help"}, CommandKind::Help},
        {{"liaison", "-h"}, CommandKind::Help},
        {{"liaison", "--version"}, CommandKind::Version},
        {{"liaison", "--Toggle"}, CommandKind::Invalid},
        {{"liaison", "--toggle=1"}, CommandKind::Invalid},
        {{"liaison", "toggle"}, CommandKind::Invalid},
        {{"liaison", ""}, CommandKind::Invalid},
        {{"liaison", "--show", "--hide"}, CommandKind::Invalid},
    };
    for (const Row& row : rows) {
        const Command command = parseCommandLine(row.arguments);
        EXPECT_EQ(command.kind, row.kind) << ::testing::PrintToString(row.arguments);
        // The error text is filled exactly when the kind is Invalid, so every valid row must leave
        // it empty.
        EXPECT_EQ(command.error.empty(), row.kind != CommandKind::Invalid);
    }
    EXPECT_EQ(parseCommandLine({"liaison", "--bogus"}).error, "unknown option: --bogus");
}

// Start asks a running copy to show itself, the same as --show. Help and Invalid give an empty
// word, so they send nothing.
TEST(CommandLine, OnlyActionsBecomeRequests)
{
    EXPECT_EQ(requestWordOf(CommandKind::Start), "show");
    EXPECT_EQ(requestWordOf(CommandKind::Show), "show");
    EXPECT_EQ(requestWordOf(CommandKind::Toggle), "toggle");
    EXPECT_EQ(requestWordOf(CommandKind::Hide), "hide");
    EXPECT_EQ(requestWordOf(CommandKind::Help), "");
    EXPECT_EQ(requestWordOf(CommandKind::Invalid), "");
}

TEST(DesktopSession, PlatformFollowsTheSession)
{
    using Environment = std::map<std::string, std::string>;
    struct Row {
        const char* name;
        Environment environment;
        std::string platform;
        bool waylandOnly;
    };
    const Row rows[] = {
        {"X11", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, "xcb", false},
        {"WaylandWithXwayland", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}},
            "xcb", false},
        {"UserChoiceWins", {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "wayland"}}, "",
            false},
        {"WaylandOnly", {{"WAYLAND_DISPLAY", "wayland-0"}}, "", true},
        {"WaylandByTypeOnly", {{"XDG_SESSION_TYPE", "wayland"}}, "", true},
        {"EmptyDisplayIsNone", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}}, "", true},
        {"Nothing", {}, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stands in for getenv: a missing name gives nullptr. The returned c_str stays valid
        // because the row outlives the call.
        const DesktopSession session = desktopSessionFrom([&](const char* name) -> const char* {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? nullptr : found->second.c_str();
        });
        // The rows show the rule: a non-empty DISPLAY asks for xcb even in a Wayland session, a
        // QT_QPA_PLATFORM set by the user leaves the choice empty, and an empty DISPLAY counts as
        // no X display.
        EXPECT_EQ(platformToRequest(session), row.platform);
        EXPECT_EQ(waylandOnly(session), row.waylandOnly);
    }
}

TEST(CopyName, OneNamePerFolderAndUser)
{
    // The name is "liaison-" followed by 16 lower-case hex digits, 24 characters in all. It
    // depends only on the folder and the user, so a change in either one gives a different name.
    const std::string name = copyNameFor("/home/op/.local/share/liaison", "1000");
    EXPECT_EQ(name.rfind("liaison-", 0), 0u);
    EXPECT_EQ(name.size(), 8u + 16u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), std::string::npos);
    EXPECT_EQ(copyNameFor("/home/op/.local/share/liaison", "1000"), name); // stable across starts
    EXPECT_NE(copyNameFor("/home/op/.local/share/liaison2", "1000"), name);
    EXPECT_NE(copyNameFor("/home/op/.local/share/liaison", "1001"), name);
}

} // namespace
} // namespace liaison
