#include "translate/translation_worker.h"

namespace liaison {

TranslationWorker::TranslationWorker(Translate translate, Deliver deliver, TranslationWorkerTiming timing)
    : m_translate(std::move(translate))
    , m_deliver(std::move(deliver))
    , m_timing(timing)
    , m_backOff(timing.retryFirst)
{
    m_thread = std::thread([this] { run(); });
}

TranslationWorker::~TranslationWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_inFlight)
            m_inFlight->cancel();
    }
    m_changed.notify_all();
    m_thread.join();
}

void TranslationWorker::request(const GbkText& text)
{
    {
        std::lock_guard lock(m_mutex);
        if (text.empty())
            m_wanted.reset();
        else
            m_wanted = text;
        // A new text makes an older failure moot.
        m_failedText.reset();
        m_backOff = m_timing.retryFirst;
        ++m_changes;
        m_lastChange = std::chrono::steady_clock::now();
    }
    m_changed.notify_all();
}

void TranslationWorker::hurry()
{
    {
        std::lock_guard lock(m_mutex);
        // Only what waits can be hurried; a request in flight that a newer
        // one already waits behind is given up.
        if (!m_wanted && !m_failedText)
            return;
        m_hurry = true;
        if (m_wanted && m_inFlight)
            m_inFlight->cancel();
    }
    m_changed.notify_all();
}

void TranslationWorker::waitBeforeAsking(std::unique_lock<std::mutex>& lock)
{
    // The pause counts from the last change, so a burst of keys becomes one
    // request once the operator stops, and a text that stopped changing
    // while a request ran is asked for as soon as that request ends.
    while (m_wanted && !m_hurry && !m_stopping && m_timing.pause.count() > 0) {
        const auto due = m_lastChange + m_timing.pause;
        if (std::chrono::steady_clock::now() >= due)
            return;
        const std::uint64_t seen = m_changes;
        m_changed.wait_until(lock, due, [&] { return m_changes != seen || m_hurry || m_stopping; });
    }
}

void TranslationWorker::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_wanted && m_failedText) {
            // Nothing newer: ask again for the failed text after the back-off,
            // or at once when hurried.
            const std::uint64_t seen = m_changes;
            const bool woken
                = m_changed.wait_for(lock, m_backOff, [&] { return m_changes != seen || m_hurry || m_stopping; });
            if (m_stopping)
                break;
            if (m_changes == seen && m_failedText) {
                if (!woken)
                    m_backOff = std::min(m_backOff * 2, m_timing.retryMax);
                m_wanted = std::move(m_failedText);
                m_failedText.reset();
                m_hurry = true;
            }
            continue;
        }
        if (!m_wanted) {
            m_hurry = false;
            m_changed.wait(lock, [&] { return m_wanted || m_failedText || m_stopping; });
            continue;
        }
        waitBeforeAsking(lock);
        if (m_stopping || !m_wanted)
            continue;

        const GbkText text = std::move(*m_wanted);
        m_wanted.reset();
        m_hurry = false;
        const auto cancel = CancelToken::create();
        m_inFlight = cancel;
        lock.unlock();
        const TranslationResult result = m_translate(text, cancel);
        lock.lock();
        m_inFlight.reset();
        if (m_stopping)
            break;
        if (result.failure == TranslationFailure::Cancelled)
            continue; // hurried past: the newer request follows
        if (result.ok()) {
            m_backOff = m_timing.retryFirst;
        } else if (m_wanted) {
            continue; // a newer request follows; its answer is the one to tell
        } else if (result.failure != TranslationFailure::Unrecognised
            && result.failure != TranslationFailure::Damaged) {
            m_failedText = text;
        }
        lock.unlock();
        m_deliver(text, result);
        lock.lock();
    }
}

} // namespace liaison
