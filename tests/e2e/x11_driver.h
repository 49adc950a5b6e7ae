#pragma once
// Drives a program's window on the test display through xdotool, the way
// an operator would: find the window, click, type, press keys.

#include <optional>
#include <string>

namespace liaison::test {

struct WindowGeometry {
    long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The largest visible window of the process; nothing when none appears in
// the time given.
std::optional<WindowGeometry> waitForWindow(int pid, int seconds);
bool clickAt(int x, int y);
bool typeText(const std::string& text);
bool pressKey(const std::string& keyName);
// The window that has the X keyboard focus (0 when none can be read).
long focusedWindow();

} // namespace liaison::test
