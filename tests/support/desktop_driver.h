#pragma once
// Drives a real program on the test display the way an operator would,
// through xdotool: find its windows, move, click, type and press keys. And
// the program directory it runs in: a fresh copy of what the build ships.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison::test {

// Polls the condition every 50 ms; its last value when the time is up.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// A shell command's standard output, or whether it succeeded.
std::string commandOutput(const std::string& command);
bool runCommand(const std::string& command);

struct WindowGeometry {
    long id = 0;
    long x = 0;
    long y = 0;
    long width = 0;
    long height = 0;
};

// The visible windows of the process, without Qt's small helper windows,
// largest first.
std::vector<WindowGeometry> visibleWindows(int pid);
// The window that has the X keyboard focus (0 when none can be read).
long focusedWindow();

bool moveTo(long x, long y);
bool clickAt(long x, long y);
// Clicks the middle of the program's control named `role` (its object
// name), placed from the window's own table; false for an unknown role.
bool clickMiddleOf(const WindowGeometry& window, std::string_view role);
// Types the test's own text, 30 ms a key, into the focused window. Its
// characters past ASCII must be on keys of their own first (SpareKeys).
bool typeText(const std::string& text);

// The characters past ASCII of a text put on spare keys of the test
// display, for the life of this object. Made before the program starts:
// then xdotool presses those keys instead of remapping one for each
// character, which the program may read after the key was mapped back.
class SpareKeys {
public:
    // Each distinct character past ASCII of `utf8`, in order.
    explicit SpareKeys(const std::string& utf8);
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;
    bool ok() const;

private:
    static constexpr int kFirstKey = 248; // downwards: spare on the test display
    std::vector<bool> m_mapped;
};
// Presses and releases a key by its X name ("Return", "Escape").
bool pressKey(const std::string& keyName);

// Copies the executable and everything beside it that the program ships,
// leaving out what an earlier run wrote or configured; the two sounds come
// from `soundsFrom` when the build has none of its own.
void copyProgram(const std::filesystem::path& executable, const std::filesystem::path& to,
    const std::filesystem::path& soundsFrom = {});

// Today's chat log file name by the local clock ("聊天记录/2026年12月12日.txt").
std::string todayLogName();

} // namespace liaison::test
