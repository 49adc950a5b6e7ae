#pragma once
// Reading the desktop's font configuration (its files, its caches) is the
// longest single step before the window can measure its first text, and it
// needs neither the window system nor Qt. Started as soon as the program
// knows it will show its window, it runs beside the rest of the start on a
// thread of its own; finish() waits for it, and must come before the first
// text is measured, since the library would otherwise read it all a second
// time rather than wait.

#include <thread>

namespace liaison {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp() { finish(); }
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    void finish();

private:
    std::thread m_thread;
};

} // namespace liaison
