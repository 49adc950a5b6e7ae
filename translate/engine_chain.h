#pragma once
// The translation engines in the operator's order, with fallback, rests and
// a cache of this run's translations.
//
// A request goes to the first engine that is not resting; if it fails, to
// the next at once, each engine asked at most once per request. An engine
// that answered rate-limited, quota or refused key rests: for the service's
// Retry-After when it sent one, otherwise 30 s, doubling with each further
// such answer up to 10 min; its first translation ends the rest. When every
// engine rests, the one whose rest ends first is asked anyway: with a single
// engine this is simply the pane's own retry pace. All failing, the last
// failure comes back, so the panes say why as before. A cancel ends the
// request at once, without asking further engines.
//
// translate() may be called from any number of threads at once; the
// engines' requests run outside the chain's lock.

#include "translate/translation_cache.h"
#include "translate/translation_engine.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace liaison {

struct EngineRestTiming {
    std::chrono::seconds first{30};
    std::chrono::seconds max{600};
    // A Retry-After beyond this is taken as this.
    std::chrono::seconds retryAfterMax{3600};
};

class EngineChain {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Timing = EngineRestTiming;

    // `engines` in the order they are tried; at least one. `now` is
    // steady_clock's unless a test moves time itself.
    explicit EngineChain(std::vector<std::unique_ptr<TranslationEngine>> engines, std::size_t cacheEntries = 500,
        Clock now = {}, Timing timing = {});

    // Engines that do not offer the route are passed over (logged once per
    // engine and route); when none does, the result is an Unsupported
    // failure naming the language.
    TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel);

    std::vector<GbkText> engineNames() const;

private:
    struct Rest {
        std::chrono::steady_clock::time_point until{};
        std::chrono::seconds next{0}; // the length of the next rest without Retry-After
    };

    // Under m_mutex.
    void noteOutcome(std::size_t engine, const TranslationResult& result, const GbkText& text,
        const TranslationRoute& route, std::uint64_t generation);
    // Whether the engine offers the route, logging the first refusal.
    bool offers(std::size_t engine, const TranslationRoute& route);

    std::vector<std::unique_ptr<TranslationEngine>> m_engines;
    Clock m_now;
    Timing m_timing;
    mutable std::mutex m_mutex;
    std::vector<Rest> m_rests;
    TranslationCache m_cache;
    std::set<std::string> m_refusalsLogged; // engine index and route
};

// The chain in use, replaced whole when the operator saves other settings.
// A request already under way ends on the chain it began with; the next
// one goes to the new chain. Any thread.
class EngineSwitch {
public:
    explicit EngineSwitch(std::shared_ptr<EngineChain> chain);
    void replace(std::shared_ptr<EngineChain> chain);
    std::shared_ptr<EngineChain> current() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<EngineChain> m_chain;
};

// The chain as the panes' translate function; it keeps the chain alive.
TranslateFunction translatorOf(std::shared_ptr<EngineChain> chain);
// Whatever chain the switch holds at each request.
TranslateFunction translatorOf(std::shared_ptr<EngineSwitch> engines);

} // namespace liaison
