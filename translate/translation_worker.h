#pragma once
// One translation chain's worker: a thread of its own that translates the
// newest text it was given, one request at a time. Texts given while a
// request runs wait as one: only the newest is asked for when it ends.
// A failed request is asked again after a back-off while nothing newer came.
//
// request() and hurry() may be called from any thread; `deliver` runs on the
// worker thread and must hand the result over to the owner's thread. The
// destructor cancels the request in flight and joins the thread: nothing is
// delivered once it has returned.

#include "net/cancel_token.h"
#include "translate/translation_client.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace liaison {

struct TranslationWorkerTiming {
    // Quiet time after the last request() before asking: typing coalesces.
    std::chrono::milliseconds pause{0};
    // Wait before asking again after a failure; doubles up to retryMax.
    std::chrono::milliseconds retryFirst{3000};
    std::chrono::milliseconds retryMax{60000};
};

class TranslationWorker {
public:
    // Each request gets a token of its own, which the worker cancels when it
    // is destroyed.
    using Translate = std::function<TranslationResult(const GbkText& text, const std::shared_ptr<CancelToken>& cancel)>;
    using Deliver = std::function<void(const GbkText& text, const TranslationResult& result)>;

    TranslationWorker(Translate translate, Deliver deliver, TranslationWorkerTiming timing);
    ~TranslationWorker();
    TranslationWorker(const TranslationWorker&) = delete;
    TranslationWorker& operator=(const TranslationWorker&) = delete;

    // The text to translate now; replaces one not yet asked for. The empty
    // text only drops what was waiting (nothing to translate).
    void request(const GbkText& text);
    // Ask for the waiting text at once, without the pause (a request in
    // flight that it supersedes is given up); with nothing waiting, ask
    // again for a text whose request failed. A request in flight alone is
    // left to end.
    void hurry();

private:
    void run();
    // Under m_mutex: waits out the pause or a retry back-off.
    void waitBeforeAsking(std::unique_lock<std::mutex>& lock);

    Translate m_translate;
    Deliver m_deliver;
    TranslationWorkerTiming m_timing;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<GbkText> m_wanted;
    std::optional<GbkText> m_failedText; // asked again after the back-off
    std::chrono::milliseconds m_backOff;
    std::shared_ptr<CancelToken> m_inFlight;
    std::uint64_t m_changes = 0;
    std::chrono::steady_clock::time_point m_lastChange;
    bool m_hurry = false;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace liaison
