/*
 * Drives the test display by running xdotool through the shell: each function builds one command
 * line and reads back either its exit status or its standard output. waitForWindow is the only
 * loop; it searches by process id, queries each window's geometry and retries until a wide enough
 * window shows up. The other calls run one command each.
 */
#include "x11_driver.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace liaison::test {

namespace {

// Collects the command's standard output in 256-byte chunks; if popen fails the result is empty,
// and stderr is not captured.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

std::optional<WindowGeometry> geometryOf(long id)
{
    WindowGeometry g;
    g.id = id;
    std::istringstream lines(commandOutput("xdotool getwindowgeometry --shell " + std::to_string(id) + " 2>/dev/null"));
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        // atoi yields 0 for a value that is not a number, so such a line still counts as found.
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") { g.x = value; ++found; }
        if (key == "Y") { g.y = value; ++found; }
        if (key == "WIDTH") { g.width = value; ++found; }
        if (key == "HEIGHT") { g.height = value; ++found; }
    }
    // At least four of the recognised key lines must have been seen; otherwise the geometry counts
    // as unreadable.
    if (found != 4)
        return std::nullopt;
    return g;
}

} // namespace

std::optional<WindowGeometry> waitForWindow(int pid, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        std::istringstream ids(
            commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
        std::optional<WindowGeometry> best;
        long id = 0;
        while (ids >> id) {
            auto g = geometryOf(id);
            // Keeps the window with the largest area; windows whose geometry cannot be read are
            // skipped.
            if (g && (!best || g->width * g->height > best->width * best->height))
                best = g;
        }
        // A window 100 pixels wide or narrower does not end the wait; the search repeats every 200
        // ms until the deadline.
        if (best && best->width > 100)
            return best;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

long focusedWindow()
{
    // Empty or non-numeric output gives 0, which is the "no focus" value the header promises.
    return std::atol(commandOutput("xdotool getwindowfocus 2>/dev/null").c_str());
}

bool clickAt(int x, int y)
{
    return run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

bool typeText(const std::string& text)
{
    // The text is the test's own ASCII; quoted for the shell all the same.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return run("xdotool type --delay 30 " + quoted + "'");
}

bool pressKey(const std::string& keyName)
{
    return run("xdotool key " + keyName);
}

} // namespace liaison::test
