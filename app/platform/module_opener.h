#pragma once
// Opens a module of the program's own (a library with a dozen libraries of
// its own to map and relocate) on a thread of its own, once, so that the
// UI thread never waits for it. The owner starts it after the first frame
// and joins it when it goes; the destructor joins it too. start() and
// join() on the owner's thread; the step itself touches nothing of the
// program's (it may post back to its owner).

#include <functional>
#include <thread>

namespace liaison {

class ModuleOpener {
public:
    ModuleOpener() = default;
    ~ModuleOpener();
    ModuleOpener(const ModuleOpener&) = delete;
    ModuleOpener& operator=(const ModuleOpener&) = delete;

    // Runs `open` on the opener's thread; nothing if it was started before.
    void start(std::function<void()> open);
    // Waits until the step has ended; at once if it never started.
    void join();

private:
    std::thread m_thread;
    bool m_started = false;
};

} // namespace liaison
