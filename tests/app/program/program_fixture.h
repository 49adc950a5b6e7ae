#pragma once
// A Program built in-process in a temporary program directory, with a fake
// clock and recorders in place of the modal box, the browser and the
// speaker. The hot key stays off unless a test asks for it.

#include "app/controls/edit_box.h"
#include "app/program.h"
#include "app/window/main_window.h"
#include "support/test_support.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace liaison::test {

class MessageRecorder : public MessageSink {
public:
    void showMessage(const GbkText& text) override
    {
        texts.push_back(gbkToUtf8(text));
        if (onShow)
            onShow();
    }
    std::vector<std::string> texts;
    std::function<void()> onShow;
};

class SoundRecorder : public SoundPlayer {
public:
    void play(const GbkText& file) override
    {
        std::lock_guard lock(m_mutex);
        m_played.push_back(gbkToUtf8(file));
    }
    std::vector<std::string> played() const
    {
        std::lock_guard lock(m_mutex);
        return m_played;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_played;
};

// A session of this kind, the rest unset.
inline DesktopSession session(bool wayland, bool x11Display, std::string desktop)
{
    DesktopSession s;
    s.wayland = wayland;
    s.x11Display = x11Display;
    s.desktop = std::move(desktop);
    return s;
}

// Runs the event loop until `done` holds; false when the time ran out.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

// A usable 16-line profile (CR LF) whose relay line is `relayBase` and
// whose note line is `note`.
std::string profileText(const std::string& relayBase, const std::string& note = "note");

class ProgramTest : public TempProgramDirTest {
protected:
    ProgramHooks hooks();
    // Builds and starts the program; start() must succeed.
    Program& startProgram(bool hotKey = false);

    MainWindow& window() { return program->window(); }
    const Controls& controls() { return program->window().controls(); }

    // What the program wrote, as UTF-8 (files are GBK on disk).
    std::string readGbkFileAsUtf8(const std::string& utf8RelativePath);
    // A GBK file beside the program, from UTF-8 text.
    void writeGbkFile(const std::string& utf8RelativePath, const std::string& utf8Text);
    // Today's log file name (UTF-8) by the fake clock.
    std::string todayLogName();

    static std::string utf8(const GbkText& text) { return gbkToUtf8(text); }

    FakeClock clock;
    MessageRecorder messages;
    SoundRecorder sounds;
    std::vector<QUrl> opened;
    std::vector<QString> fatalErrors;
    std::unique_ptr<Program> program;

    void TearDown() override { program.reset(); }
};

} // namespace liaison::test
