#pragma once
// Runs one step of the start (opening a module of the program's own, with
// a dozen libraries of its own to map and relocate; reading the desktop's
// font configuration) on a thread of its own, once, so that the UI thread
// does not wait for it. The owner starts it and joins it when it needs the
// step done or when it goes; the destructor joins it too. start() and
// join() on the owner's thread; the step itself touches nothing of the
// program's (it may post back to its owner).

#include <functional>
#include <thread>

namespace liaison {

class BackgroundStep {
public:
    BackgroundStep() = default;
    ~BackgroundStep();
    BackgroundStep(const BackgroundStep&) = delete;
    BackgroundStep& operator=(const BackgroundStep&) = delete;

    // Runs `step` on its own thread; nothing if it was started before.
    void start(std::function<void()> step);
    // Waits until the step has ended; at once if it never started.
    void join();

private:
    std::thread m_thread;
    bool m_started = false;
};

} // namespace liaison
