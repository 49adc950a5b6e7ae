#include "net/cancel_token.h"

namespace liaison {

void CancelToken::cancel()
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled)
        return;
    m_cancelled = true;
    // Under the lock, so a registration cannot end (and its fetch free what
    // the waker touches) while its waker runs.
    for (auto& [id, wake] : m_wakers)
        wake();
}

bool CancelToken::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

std::unique_ptr<CancelToken::Registration> CancelToken::onCancel(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled)
        wake();
    const std::uint64_t id = m_nextId++;
    m_wakers.emplace(id, std::move(wake));
    return std::make_unique<Registration>(this, id);
}

CancelToken::Registration::~Registration()
{
    std::lock_guard lock(m_token->m_mutex);
    m_token->m_wakers.erase(m_id);
}

} // namespace liaison
