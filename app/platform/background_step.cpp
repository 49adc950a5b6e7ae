/*
 * Holds at most one thread running a single step. A second start does nothing, and join may be
 * called again.
 */
#include "app/platform/background_step.h"

#include <utility>

namespace liaison {

BackgroundStep::~BackgroundStep()
{
    join();
}

void BackgroundStep::start(std::function<void()> step)
{
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread(std::move(step));
}

void BackgroundStep::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace liaison
