/*
 * Runs each translation request through the engines in order, skipping engines that do not offer
 * the route, answering from the cache where it can, and passing over engines still resting after a
 * rate-limit, quota or key refusal. The per-engine rests, the cache and the set of logged refusals
 * are shared by all callers and guarded by one mutex, while the engine calls themselves run
 * unlocked. noteOutcome records each answer: a success clears the rest and fills the cache, and a
 * resting failure lengthens the rest. EngineSwitch holds the current chain behind its own mutex,
 * and translatorOf turns a chain or a switch into the panes' function.
 */
#include "translate/engine_chain.h"

#include "text/diagnostic_log.h"

#include <algorithm>

namespace liaison {

namespace {

// Only these three failures put an engine to rest; any other failure leaves it askable on the very
// next request.
bool makesRest(TranslationFailure failure)
{
    return failure == TranslationFailure::RateLimited || failure == TranslationFailure::Quota
        || failure == TranslationFailure::Auth;
}

} // namespace

// m_rests is indexed in step with m_engines: each engine starts with a default `until` and its
// next rest set to timing.first.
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

// Called only with m_mutex held. With default timing and no Retry-After, successive resting
// failures rest 30, 60, 120, 240, 480 s, then 600 s each time after that. A Retry-After of 0 is
// taken as 1 s and one of 7200 s as 3600 s, and `next` still doubles.
void EngineChain::noteOutcome(std::size_t engine, const TranslationResult& result, const GbkText& text,
    const TranslationRoute& route, std::uint64_t generation)
{
    Rest& rest = m_rests[engine];
    if (result.ok()) {
        // Success ends any rest and restarts the doubling from timing.first.
        rest = Rest{{}, m_timing.first};
        // Stored under the generation read before the request, so a rule change during it leaves
        // this answer unreachable.
        m_cache.store(text, route, engine, result.text, generation);
    } else if (makesRest(result.failure)) {
        const std::chrono::seconds length = result.retryAfter
            ? std::clamp(*result.retryAfter, std::chrono::seconds(1), m_timing.retryAfterMax)
            : rest.next;
        rest.until = m_now() + length;
        rest.next = std::min(rest.next * 2, m_timing.max);
    }
}

bool EngineChain::offers(std::size_t engine, const TranslationRoute& route)
{
    std::string why;
    if (m_engines[engine]->offers(route, &why))
        return true;
    // The engine is asked outside the lock; only the dedup set needs it. Engine 1 refusing "ja"
    // into Chinese gives the key "1>zh ja", and insert reports it as new only once per chain.
    std::lock_guard lock(m_mutex);
    const std::string key = std::to_string(engine) + (route.toChinese() ? ">zh " : "<zh ") + route.language;
    if (m_refusalsLogged.insert(key).second)
        diag::warning("translate", why);
    return false;
}

TranslationResult EngineChain::translate(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel)
{
    // Empty text or no engines returns a default-constructed result without asking anything.
    if (text.empty() || m_engines.empty())
        return {};
    // An English conversation asks nothing it did not always ask: the
    // engines' own tables hold for English.
    if (!route.english()) {
        for (const std::unique_ptr<TranslationEngine>& engine : m_engines)
            engine->prepare(cancel);
        // Cancelled while an engine prepared (waiting for another worker's
        // question to a server, say): it ends as cancelled, not routed.
        if (cancel && cancel->isCancelled()) {
            TranslationResult cancelled;
            cancelled.failure = TranslationFailure::Cancelled;
            return cancelled;
        }
    }
    std::vector<bool> offered(m_engines.size());
    bool any = false;
    // offers(i) is evaluated before `|| any`, so every engine is checked and each refusal gets
    // logged even after one engine has been found.
    for (std::size_t i = 0; i < m_engines.size(); ++i)
        any = (offered[i] = offers(i, route)) || any;
    if (!any) {
        // Said in words by the pane; nothing was asked, nothing rests.
        return unsupportedRoute(GbkText(), route);
    }

    // `last` keeps the most recent failure; `asked` records whether any engine was actually
    // called.
    TranslationResult last;
    bool asked = false;
    for (std::size_t i = 0; i < m_engines.size(); ++i) {
        if (!offered[i])
            continue;
        // Read before asking: an answer to rules changed meanwhile is kept
        // under the old generation, where nobody looks for it.
        const std::uint64_t generation = m_engines[i]->answerGeneration();
        {
            std::lock_guard lock(m_mutex);
            // The cache is checked before the rest, so an engine's cached answer is returned even
            // while it rests, and an earlier engine's cached answer wins over asking a later one.
            if (std::optional<GbkText> cached = m_cache.find(text, route, i, generation)) {
                TranslationResult hit;
                hit.text = std::move(*cached);
                hit.engine = m_engines[i]->displayName();
                return hit;
            }
            if (m_rests[i].until > m_now())
                continue;
        }
        // Called without the lock, so other requests proceed while this one waits on the service.
        TranslationResult result = m_engines[i]->translate(text, route, cancel);
        // A cancel returns at once, leaving the rests and the cache as they were.
        if (result.failure == TranslationFailure::Cancelled)
            return result;
        std::lock_guard lock(m_mutex);
        noteOutcome(i, result, text, route, generation);
        if (result.ok())
            return result;
        last = std::move(result);
        asked = true;
    }
    if (asked)
        return last;

    // Every offering engine rests: the one with the earliest `until` is asked anyway, the first in
    // order on ties. Since at least one engine offered, soonest always ends on a valid index.
    std::size_t soonest = m_engines.size();
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_rests.size(); ++i)
            if (offered[i] && (soonest == m_engines.size() || m_rests[i].until < m_rests[soonest].until))
                soonest = i;
    }
    const std::uint64_t generation = m_engines[soonest]->answerGeneration();
    TranslationResult result = m_engines[soonest]->translate(text, route, cancel);
    if (result.failure != TranslationFailure::Cancelled) {
        std::lock_guard lock(m_mutex);
        noteOutcome(soonest, result, text, route, generation);
    }
    return result;
}

// The closure shares ownership of the chain, keeping it alive for as long as the function is held.
TranslateFunction translatorOf(std::shared_ptr<EngineChain> chain)
{
    return [chain = std::move(chain)](const GbkText& text, const TranslationRoute& route,
               const std::shared_ptr<CancelToken>& cancel) { return chain->translate(text, route, cancel); };
}

EngineSwitch::EngineSwitch(std::shared_ptr<EngineChain> chain)
    : m_chain(std::move(chain))
{
}

void EngineSwitch::replace(std::shared_ptr<EngineChain> chain)
{
    // `old` is declared before the lock guard, so it is destroyed after the lock is released;
    // dropping what may be the last reference to a chain never happens under m_mutex.
    std::shared_ptr<EngineChain> old; // let go after the lock, outside it
    std::lock_guard lock(m_mutex);
    old.swap(m_chain);
    m_chain = std::move(chain);
}

// Returns a shared copy, so a request keeps its chain alive even if replace runs meanwhile.
std::shared_ptr<EngineChain> EngineSwitch::current() const
{
    std::lock_guard lock(m_mutex);
    return m_chain;
}

TranslateFunction translatorOf(std::shared_ptr<EngineSwitch> engines)
{
    // Looks up the current chain on every call, not once when the function is made.
    return
        [engines = std::move(engines)](const GbkText& text, const TranslationRoute& route,
            const std::shared_ptr<CancelToken>& cancel) { return engines->current()->translate(text, route, cancel); };
}

} // namespace liaison
