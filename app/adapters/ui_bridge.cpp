/*
 * Runs calls on the UI object's thread and blocks the calling worker until the call has run or the
 * bridge closes. A worker posts a queued lambda under the mutex and then waits on the condition
 * variable. The lambda checks the closed flag, runs the call and sets its done flag. close() sets
 * the closed flag and wakes any waiter, which then returns false.
 */
#include "app/adapters/ui_bridge.h"

#include <QThread>

namespace liaison {

std::shared_ptr<UiBridge> UiBridge::create(QObject* uiObject)
{
    // The constructor is private, so every bridge is shared-owned and a posted lambda can hold it
    // through shared_from_this.
    return std::shared_ptr<UiBridge>(new UiBridge(uiObject));
}

UiBridge::UiBridge(QObject* uiObject)
    : m_target(uiObject)
    , m_uiThread(std::this_thread::get_id())
{
    Q_ASSERT(QThread::currentThread() == uiObject->thread());
}

bool UiBridge::run(const std::function<void()>& call)
{
    if (std::this_thread::get_id() == m_uiThread) {
        if (closed())
            return false;
        call();
        return true;
    }

    // Shared because the queued lambda may still exist after a released waiter has returned.
    auto done = std::make_shared<bool>(false);
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return false;
    // Posting never blocks, so it is done under the lock: close() cannot
    // slip in between the check and the post, and the target still exists.
    QMetaObject::invokeMethod(
        m_target,
        [self = shared_from_this(), call, done] {
            {
                std::lock_guard inner(self->m_mutex);
                // Checked on the UI thread, where close() also runs, so a call either runs fully
                // before close() or never.
                if (self->m_closed)
                    return;
            }
            call();
            {
                std::lock_guard inner(self->m_mutex);
                *done = true;
            }
            self->m_changed.notify_all();
        },
        Qt::QueuedConnection);
    // The predicate guards against spurious wakeups and returns on either completion or close.
    m_changed.wait(lock, [&] { return *done || m_closed; });
    return *done;
}

void UiBridge::close()
{
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

bool UiBridge::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace liaison
