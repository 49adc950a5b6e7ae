#include "relay/poll_scheduler.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace liaison {

namespace {
// How long stop() lets a running poll finish before leaving it behind.
constexpr std::chrono::seconds kStopGrace{2};
} // namespace

// Owned jointly by the scheduler and its worker, so a worker that outlives
// the scheduler still has somewhere to report that it ended.
struct PollScheduler::Shared {
    std::function<void()> poll;
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    bool stopped = false;
};

PollScheduler::PollScheduler(std::function<void()> poll)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->poll = std::move(poll);
}

PollScheduler::~PollScheduler()
{
    stop();
}

bool PollScheduler::onPollTick()
{
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->stopped || m_shared->running)
            return false;
        m_shared->running = true;
    }
    try {
        std::thread([shared = m_shared] {
            try {
                shared->poll();
            } catch (...) {
                // A poll has nobody to report to; the next tick tries again.
            }
            std::lock_guard lock(shared->mutex);
            shared->running = false;
            shared->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->running = false;
        return false;
    }
    return true;
}

bool PollScheduler::pollRunning() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->running;
}

void PollScheduler::stop()
{
    std::unique_lock lock(m_shared->mutex);
    if (m_shared->stopped)
        return; // the grace period is given once
    m_shared->stopped = true;
    // A poll that is cut short by cancelled fetches ends well inside this;
    // one that does not is left to end on its own, detached.
    m_shared->ended.wait_for(lock, kStopGrace, [this] { return !m_shared->running; });
}

} // namespace liaison
