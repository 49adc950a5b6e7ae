#pragma once
// A translation service on a LoopbackServer that answers "[<target>]<text>"
// and can be told to be slow, hold its answers, refuse (429), answer a
// captcha-like page or nothing useful, or never answer. It records what it
// was asked and how many requests it served at once.

#include "support/loopback_server.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace liaison::test {

class FakeTranslator {
public:
    enum class Mode { Answer, RateLimited, Captcha, Empty, Hang };
    // Source language and decoded text of one request.
    using Ask = std::pair<std::string, std::string>;

    // Serves "/translate_a/single" on `server`, which must outlive it.
    explicit FakeTranslator(LoopbackServer& server);
    // Lets every held or hanging request go (they answer 503).
    ~FakeTranslator();
    FakeTranslator(const FakeTranslator&) = delete;
    FakeTranslator& operator=(const FakeTranslator&) = delete;

    void setMode(Mode mode);
    void setDelay(std::chrono::milliseconds delay);
    // What it names as the language of a text asked with sl=auto (by
    // default "auto" itself).
    void setDetected(std::string language);
    // While held, requests wait before answering until released.
    void hold();
    void release();

    std::vector<Ask> asks() const;
    void clearAsks();
    // Waits until at least `count` requests have arrived.
    bool waitForAsks(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // The most requests it was serving at one moment.
    int mostAtOnce() const;
    // "host:port" for endpoints.ini or a TranslationService.
    std::string host() const;

private:
    // Shared with the server's handler, so a request that reaches it after
    // this object is gone still finds the state (and answers 503).
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        Mode mode = Mode::Answer;
        std::chrono::milliseconds delay{0};
        bool held = false;
        std::string detected;
        bool ending = false;
        int atOnce = 0;
        int mostAtOnce = 0;
        std::vector<Ask> asks;
    };
    static void serve(State& state, const httplib::Request& req, httplib::Response& res);

    LoopbackServer& m_server;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace liaison::test
