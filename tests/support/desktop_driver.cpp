/*
 * Wraps shell commands into small calls: xdotool for windows, pointer and keys, and xmodmap for
 * key mappings. Each call reports success by exit status or parses the command's output. waitFor
 * is the polling step that the tests and the stress harness build their waits on. Windows are read
 * by pid and cut down to the large visible ones, ordered so the main window comes first, and
 * clicks land on spots taken from the layout table relative to a window's origin. The file also
 * prepares the program directory by copying the build's files, and names today's chat log by the
 * local date.
 */
#include "support/desktop_driver.h"

#include "app/window/window_layout_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <thread>

namespace liaison::test {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    // The deadline uses the steady clock, so changes to the wall clock neither stretch nor cut it.
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Checked once more after the deadline, so a zero limit still tests the condition once and a
    // last-moment change is not missed.
    return condition();
}

std::string commandOutput(const std::string& command)
{
    std::string out;
    // Empty when popen fails; output is read in 256-byte pieces, so long lines arrive whole.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

bool runCommand(const std::string& command)
{
    // Only an exit status of 0 counts as success.
    return std::system(command.c_str()) == 0;
}

std::vector<WindowGeometry> visibleWindows(int pid)
{
    std::vector<WindowGeometry> found;
    // Ids come one to a line, and reading stops at the first token that is not a number.
    std::istringstream ids(commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    long id = 0;
    while (ids >> id) {
        WindowGeometry g;
        g.id = id;
        std::istringstream lines(
            commandOutput("xdotool getwindowgeometry --shell " + std::to_string(id) + " 2>/dev/null"));
        std::string line;
        while (std::getline(lines, line)) {
            // --shell prints KEY=value lines; lines without '=' and unknown keys are skipped.
            const auto eq = line.find('=');
            if (eq == std::string::npos)
                continue;
            const std::string key = line.substr(0, eq);
            const long value = std::atol(line.c_str() + eq + 1);
            if (key == "X")
                g.x = value;
            else if (key == "Y")
                g.y = value;
            else if (key == "WIDTH")
                g.width = value;
            else if (key == "HEIGHT")
                g.height = value;
        }
        // Qt's helper windows are 1x1 or unmapped; the real ones are larger.
        if (g.width > 50 && g.height > 50)
            found.push_back(g);
    }
    // Largest area first, with ties keeping xdotool's order: an 800x600 window comes before a
    // 300x200 one.
    std::stable_sort(found.begin(), found.end(),
        [](const WindowGeometry& a, const WindowGeometry& b) { return a.width * a.height > b.width * b.height; });
    return found;
}

long focusedWindow()
{
    // atol of empty output gives 0, the value for none.
    return std::atol(commandOutput("xdotool getwindowfocus 2>/dev/null").c_str());
}

bool moveTo(long x, long y)
{
    return runCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

bool clickAt(long x, long y)
{
    return moveTo(x, y) && runCommand("xdotool click 1");
}

bool clickMiddleOf(const WindowGeometry& window, std::string_view role)
{
    const layout::Place place = layout::placeInWindow(role);
    // The place is relative to the window's origin; width 0 means the table has no such role, and
    // nothing is clicked.
    return place.width > 0 && clickAt(window.x + place.x + place.width / 2, window.y + place.y + place.height / 2);
}

bool typeText(const std::string& text)
{
    // The text is the test's own; quoted for the shell all the same.
    std::string quoted = "'";
    // Single-quoted for the shell, with each ' written as '\'' so that "it's" becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return runCommand("xdotool type --delay 30 " + quoted + "'");
}

SpareKeys::SpareKeys(const std::string& utf8)
{
    std::vector<char32_t> characters;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The length comes from the lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0
        // three, else four.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The lead keeps its payload bits, 0x1F for two bytes, 0x0F for three, 0x07 for four: C3
        // A9 gives (0x03 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        // A sequence cut off at the end of the text is decoded from the bytes that are there.
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // ASCII is skipped and repeats are kept once, so each character gets one key.
        if (c >= 0x80 && std::find(characters.begin(), characters.end(), c) == characters.end())
            characters.push_back(c);
        i += length;
    }
    for (std::size_t i = 0; i < characters.size(); ++i) {
        char keysym[16];
        // "U" and at least four hex digits: 0xE9 gives "U00E9".
        std::snprintf(keysym, sizeof keysym, "U%04X", static_cast<unsigned>(characters[i]));
        // The i-th character goes to keycode 248 - i; each mapping's result is kept so only mapped
        // keys are cleared later.
        m_mapped.push_back(runCommand(
            "xmodmap -e 'keycode " + std::to_string(kFirstKey - static_cast<int>(i)) + " = " + keysym + "'"));
    }
}

SpareKeys::~SpareKeys()
{
    // Clears each key that was mapped by assigning it nothing.
    for (std::size_t i = 0; i < m_mapped.size(); ++i)
        if (m_mapped[i])
            runCommand("xmodmap -e 'keycode " + std::to_string(kFirstKey - static_cast<int>(i)) + " ='");
}

bool SpareKeys::ok() const
{
    // True only when every mapping worked, and also for a text with nothing past ASCII.
    return std::find(m_mapped.begin(), m_mapped.end(), false) == m_mapped.end();
}

bool pressKey(const std::string& keyName)
{
    return runCommand("xdotool key " + keyName);
}

void copyProgram(const fs::path& executable, const fs::path& to, const fs::path& soundsFrom)
{
    for (const auto& entry : fs::directory_iterator(executable.parent_path())) {
        const std::string name = entry.path().filename().string();
        // Files an earlier run wrote or configured, and the simulator's binary, are skipped, so
        // the harness writes its own.
        if (!entry.is_regular_file() || name == "endpoints.ini" || name == "setting.ini" || name == "me.txt"
            || name == "you.txt" || name == "relay-sim")
            continue;
        // Overwrites, so a reused directory gets this build's files.
        fs::copy_file(entry.path(), to / name, fs::copy_options::overwrite_existing);
    }
    if (soundsFrom.empty())
        return;
    for (const char* sound : {"chat.mp3", "chat2.mp3"}) {
        // Sounds the build already shipped are kept; only missing ones come from soundsFrom.
        if (!fs::exists(to / sound))
            fs::copy_file(soundsFrom / sound, to / sound);
    }
}

std::string todayLogName()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Local time, so the name changes at local midnight.
    localtime_r(&now, &local);
    // Year, month and day without leading zeros, with tm_year counting from 1900 and tm_mon from
    // 0.
    return "聊天记录/" + std::to_string(local.tm_year + 1900) + "年" + std::to_string(local.tm_mon + 1) + "月"
        + std::to_string(local.tm_mday) + "日.txt";
}

} // namespace liaison::test
