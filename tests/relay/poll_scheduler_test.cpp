/*
 * Tests PollScheduler: onPollTick starts the poll function without waiting for it and returns
 * false while a poll is still running or after stop(), and pollRunning reports a running poll.
 * Gate holds a poll at a known point so the test can tick while it runs, and eventually checks a
 * condition for up to ten seconds. The last test runs pollRelayOnce against a relay that never
 * answers and shows that cancelling its requests lets stop() return with the poll ended.
 */
#include "net/http_get.h"
#include "recorders.h"
#include "relay/poll_scheduler.h"
#include "relay/relay_poll.h"
#include "support/simulator_fixture.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace liaison::test {
namespace {

using namespace std::chrono_literals;

// A poll that waits until the test lets it go.
class Gate {
public:
    // Counts itself as waiting and wakes waitForWaiter, then blocks until open(); once opened,
    // every later pass goes straight through.
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        --m_waiting;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // False if no poll reached the gate within 10 s.
    bool waitForWaiter()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [this] { return m_waiting > 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// Checks every millisecond for 10 s, then once more, so a condition met right at the deadline
// still counts.
bool eventually(const std::function<bool()>& condition)
{
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

TEST(PollSchedulerTest, TickWhilePollRunsIsSkippedAndTheNextOneStartsAgain)
{
    // Shared, so the gate stays alive for a poll that runs longer than the scheduler.
    auto gate = std::make_shared<Gate>();
    std::atomic<int> polls{0};
    PollScheduler scheduler([gate, &polls] {
        ++polls;
        gate->pass();
    });

    ASSERT_TRUE(scheduler.onPollTick());
    ASSERT_TRUE(gate->waitForWaiter());
    // The tick returned while the poll is still held: nobody waited for it.
    EXPECT_TRUE(scheduler.pollRunning());
    EXPECT_FALSE(scheduler.onPollTick());
    EXPECT_FALSE(scheduler.onPollTick());

    gate->open();
    ASSERT_TRUE(eventually([&] { return !scheduler.pollRunning(); }));
    EXPECT_TRUE(scheduler.onPollTick());
    ASSERT_TRUE(eventually([&] { return !scheduler.pollRunning(); }));
    // Two polls in all: neither skipped tick started one.
    EXPECT_EQ(polls.load(), 2);
}

TEST(PollSchedulerTest, RapidTicksNeverRunTwoPollsAtOnce)
{
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<int> polls{0};
    {
        PollScheduler scheduler([&] {
            // `inside` counts polls running at once; the compare-exchange loop raises mostInside
            // to the highest count any poll saw.
            const int now = ++inside;
            int seen = mostInside.load();
            while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(200us);
            ++polls;
            --inside;
        });
        // 2000 ticks come far faster than each 200 µs poll ends, so most of them are skipped.
        for (int i = 0; i < 2000; ++i)
            scheduler.onPollTick();
        ASSERT_TRUE(eventually([&] { return !scheduler.pollRunning(); }));
    }
    EXPECT_GT(polls.load(), 0);
    EXPECT_EQ(mostInside.load(), 1);
}

TEST(PollSchedulerTest, StoppedSchedulerStartsNoPoll)
{
    std::atomic<int> polls{0};
    PollScheduler scheduler([&] { ++polls; });
    scheduler.stop();
    EXPECT_FALSE(scheduler.onPollTick());
    // Gives a poll that was wrongly started time to run before the count is checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(polls.load(), 0);
}

TEST(PollSchedulerTest, PollMayOutliveItsScheduler)
{
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    {
        // The poll holds its own shared_ptr copies, since it keeps running after this block ends.
        PollScheduler scheduler([gate, finished] {
            gate->pass();
            finished->set_value();
        });
        ASSERT_TRUE(scheduler.onPollTick());
        ASSERT_TRUE(gate->waitForWaiter());
        // Destroying the scheduler gives the poll a short grace, then
        // leaves it running on its own.
    }
    // The gate opens only after the scheduler is gone, so the poll finishes on its own.
    gate->open();
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

// A poll hung on a relay that never answers ends as soon as its owner
// cancels its requests, and stop() returns.
TEST(PollSchedulerTest, StopAfterCancellingEndsAPollHungOnTheRelay)
{
    TempProgramDir programDir;
    simulator().reset();
    // The operator page hangs, so the poll blocks on its first request.
    simulator().setFault("/relay/acc/api.asp", fault(relaysim::FaultKind::Hang));

    RelayAddress relay;
    relay.set(GbkText(simulator().baseUrl() + "relay/acc/"));
    ChannelState state;
    EventLog events;
    RecordingView view(events);
    RecordingSounds sounds(events);
    FakeClock clock;
    const auto cancel = CancelToken::create();
    std::atomic<bool> pollEnded{false};
    PollScheduler scheduler([&] {
        PollContext context{relay, state, view, sounds, clock, 0};
        context.cancel = cancel;
        pollRelayOnce(context);
        pollEnded = true;
    });

    ASSERT_TRUE(scheduler.onPollTick());
    // Waits until the request has reached the simulator, so the poll is surely hanging.
    ASSERT_TRUE(eventually([] { return !simulator().requests().empty(); }));
    EXPECT_FALSE(scheduler.onPollTick()) << "a second poll started beside the hanging one";

    cancel->cancel();
    scheduler.stop();
    EXPECT_TRUE(pollEnded);
    EXPECT_FALSE(scheduler.pollRunning());
    // The cancelled poll reached neither the window nor the sounds.
    EXPECT_TRUE(events.events().empty());
    // Clears the hang fault so it does not reach later tests on the shared simulator.
    simulator().reset();
}

} // namespace
} // namespace liaison::test
