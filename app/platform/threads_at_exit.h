#pragma once
// Qt runs its threads detached (thread pools, the D-Bus connection's
// thread, the X event reader): QThread::wait() returns once the thread's
// function is done, while the thread itself still runs its thread-local
// destructors, which free Qt's data for that thread. A program that exits
// in that moment shows the leak checker a block that only the dying
// thread still points to, a leak that is not one. Called first thing in
// main(), this makes the exit wait until the other threads are gone: the
// handler runs after every static destructor registered later (the one
// that stops the D-Bus thread among them) and before the leak check, which
// was registered before main(). Linux only (/proc); for the test
// programs and for the program itself in the sanitizer build.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace liaison {

inline int threadsOfThisProcess()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return error ? 1 : count;
}

inline void letThreadsEndBeforeExit()
{
    std::atexit([] {
        // A thread that is ending is gone within a few milliseconds; one
        // that stays (a library's own) does not keep the exit waiting long.
        using namespace std::chrono_literals;
        int last = threadsOfThisProcess();
        for (int unchanged = 0; last > 1 && unchanged < 10;) {
            std::this_thread::sleep_for(5ms);
            const int now = threadsOfThisProcess();
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
        }
    });
}

} // namespace liaison
