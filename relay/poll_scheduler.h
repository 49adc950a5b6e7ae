#pragma once
// Runs polls on a worker thread, at most one at a time: a tick that comes
// while a poll still runs is skipped. The UI thread never waits for a poll.

#include <functional>
#include <memory>

namespace liaison {

class PollScheduler {
public:
    // Polling starts this long after a lookup found the relay (the window's
    // poll delay timer), then a poll is started every period (its poll timer).
    static constexpr int kStartDelayMs = 3000;
    static constexpr int kPeriodMs = 3000;

    explicit PollScheduler(std::function<void()> poll);
    ~PollScheduler();

    // The poll timer's tick (UI thread): starts one poll unless one runs.
    // Returns true when a poll was started.
    bool onPollTick();
    bool pollRunning() const;
    // At shutdown: no new polls start; a running one is not waited for
    // (beyond a short grace period) and is left to end on its own.
    void stop();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace liaison
