#include "translate/engine_chain.h"

#include <algorithm>

namespace liaison {

namespace {

bool makesRest(TranslationFailure failure)
{
    return failure == TranslationFailure::RateLimited || failure == TranslationFailure::Quota
        || failure == TranslationFailure::Auth;
}

} // namespace

EngineChain::EngineChain(
    std::vector<std::unique_ptr<TranslationEngine>> engines, std::size_t cacheEntries, Clock now, Timing timing)
    : m_engines(std::move(engines))
    , m_now(now ? std::move(now) : Clock([] { return std::chrono::steady_clock::now(); }))
    , m_timing(timing)
    , m_rests(m_engines.size(), Rest{{}, timing.first})
    , m_cache(cacheEntries)
{
}

std::vector<GbkText> EngineChain::engineNames() const
{
    std::vector<GbkText> names;
    for (const auto& engine : m_engines)
        names.push_back(engine->displayName());
    return names;
}

void EngineChain::noteOutcome(
    std::size_t engine, const TranslationResult& result, const GbkText& text, TranslationDirection direction)
{
    Rest& rest = m_rests[engine];
    if (result.ok()) {
        rest = Rest{{}, m_timing.first};
        m_cache.store(text, direction, engine, result.text);
    } else if (makesRest(result.failure)) {
        const std::chrono::seconds length = result.retryAfter
            ? std::clamp(*result.retryAfter, std::chrono::seconds(1), m_timing.retryAfterMax)
            : rest.next;
        rest.until = m_now() + length;
        rest.next = std::min(rest.next * 2, m_timing.max);
    }
}

TranslationResult EngineChain::translate(
    const GbkText& text, TranslationDirection direction, const std::shared_ptr<CancelToken>& cancel)
{
    if (text.empty() || m_engines.empty())
        return {};
    TranslationResult last;
    bool asked = false;
    for (std::size_t i = 0; i < m_engines.size(); ++i) {
        {
            std::lock_guard lock(m_mutex);
            if (std::optional<GbkText> cached = m_cache.find(text, direction, i)) {
                TranslationResult hit;
                hit.text = std::move(*cached);
                hit.engine = m_engines[i]->displayName();
                return hit;
            }
            if (m_rests[i].until > m_now())
                continue;
        }
        TranslationResult result = m_engines[i]->translate(text, direction, cancel);
        if (result.failure == TranslationFailure::Cancelled)
            return result;
        std::lock_guard lock(m_mutex);
        noteOutcome(i, result, text, direction);
        if (result.ok())
            return result;
        last = std::move(result);
        asked = true;
    }
    if (asked)
        return last;

    std::size_t soonest = 0;
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 1; i < m_rests.size(); ++i)
            if (m_rests[i].until < m_rests[soonest].until)
                soonest = i;
    }
    TranslationResult result = m_engines[soonest]->translate(text, direction, cancel);
    if (result.failure != TranslationFailure::Cancelled) {
        std::lock_guard lock(m_mutex);
        noteOutcome(soonest, result, text, direction);
    }
    return result;
}

TranslateFunction translatorOf(std::shared_ptr<EngineChain> chain)
{
    return [chain = std::move(chain)](const GbkText& text, TranslationDirection direction,
               const std::shared_ptr<CancelToken>& cancel) { return chain->translate(text, direction, cancel); };
}

EngineSwitch::EngineSwitch(std::shared_ptr<EngineChain> chain)
    : m_chain(std::move(chain))
{
}

void EngineSwitch::replace(std::shared_ptr<EngineChain> chain)
{
    std::shared_ptr<EngineChain> old; // let go after the lock, outside it
    std::lock_guard lock(m_mutex);
    old.swap(m_chain);
    m_chain = std::move(chain);
}

std::shared_ptr<EngineChain> EngineSwitch::current() const
{
    std::lock_guard lock(m_mutex);
    return m_chain;
}

TranslateFunction translatorOf(std::shared_ptr<EngineSwitch> engines)
{
    return [engines = std::move(engines)](
               const GbkText& text, TranslationDirection direction, const std::shared_ptr<CancelToken>& cancel) {
        return engines->current()->translate(text, direction, cancel);
    };
}

} // namespace liaison
