/*
 * Runs one background step on its own thread at most once, and joins it on demand or on
 * destruction.
 */
#include "app/platform/module_opener.h"

#include <utility>

namespace liaison {

ModuleOpener::~ModuleOpener()
{
    join();
}

void ModuleOpener::start(std::function<void()> open)
{
    if (m_started)
        return;
    m_started = true;
    m_thread = std::thread(std::move(open));
}

void ModuleOpener::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace liaison
