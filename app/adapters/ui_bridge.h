#pragma once
// How a poll worker gets its changes done on the UI thread: each call is
// carried over and the worker waits until it has run. Once the window is
// closing the bridge is closed: calls return at once without running, and
// a worker already waiting is released, so shutdown never waits for a poll.

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace liaison {

class UiBridge : public std::enable_shared_from_this<UiBridge> {
public:
    // Calls run in the thread of `uiObject`, which must outlive the bridge
    // or be destroyed only after close(). Created on that thread.
    static std::shared_ptr<UiBridge> create(QObject* uiObject);

    // Runs the call on the UI thread and returns after it has run; false
    // when the bridge is closed and the call did not run. On the UI thread
    // itself the call runs directly.
    bool run(const std::function<void()>& call);
    // UI thread: no call runs after this returns.
    void close();
    bool closed() const;

private:
    explicit UiBridge(QObject* uiObject);

    QObject* m_target;
    // Told apart without asking Qt: QThread::currentThread() on a worker
    // would make Qt adopt it, and an adopted thread that ends while the
    // process exits (after Qt's own clean-up) leaves its thread data behind.
    std::thread::id m_uiThread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
};

} // namespace liaison
