/*
 * Builds three pools: two threads for fetches, one each for memory and canned. At shutdown it
 * waits for them under one shared deadline. If any pool misses that deadline, destruction hands
 * all three to a list that is never freed, instead of destroying them.
 */
#include "app/job_pools.h"

#include "text/diagnostic_log.h"

#include <QDeadlineTimer>
#include <vector>

namespace liaison {

namespace {

void leaveBehind(std::unique_ptr<QThreadPool> pool)
{
    // Never deleted, so these pools never run their destructors, which would block on the stuck
    // job.
    static auto* const leftBehind = new std::vector<std::unique_ptr<QThreadPool>>();
    leftBehind->push_back(std::move(pool));
}

std::unique_ptr<QThreadPool> poolOf(int threads)
{
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(threads);
    return pool;
}

} // namespace

JobPools::JobPools()
    : m_fetches(poolOf(2))
    , m_memory(poolOf(1))
    , m_canned(poolOf(1))
{
}

JobPools::~JobPools()
{
    // After a wait that ended in time, the pools are destroyed as usual.
    if (m_leftBehind) {
        leaveBehind(std::move(m_fetches));
        leaveBehind(std::move(m_memory));
        leaveBehind(std::move(m_canned));
    }
}

bool JobPools::waitForDone(int graceMs)
{
    if (m_leftBehind)
        return false;
    const QDeadlineTimer deadline(graceMs);
    // The deadline is shared. With a graceMs of 3000, if fetches take 2000, memory and canned
    // share the last 1000. Putting waitForDone first keeps every pool waited on after an earlier
    // miss.
    for (QThreadPool* pool : {m_fetches.get(), m_memory.get(), m_canned.get()})
        m_leftBehind = !pool->waitForDone(static_cast<int>(deadline.remainingTime())) || m_leftBehind;
    if (m_leftBehind)
        diag::warning("app", "a job did not end in time (a file system not answering?); left behind");
    return !m_leftBehind;
}

} // namespace liaison
