/*
 * Stands in for the translation service on a LoopbackServer's "/translate_a/single" route. Tests
 * set the answer mode, a delay and a detected language, or hold every request. serve() records
 * each request and the most in progress at once, then waits on the shared condition variable until
 * it may answer. The handler keeps its own copy of the state pointer, and the destructor waits
 * until no request is inside serve().
 */
#include "support/fake_translator.h"

#include <nlohmann/json.hpp>

namespace liaison::test {

FakeTranslator::FakeTranslator(LoopbackServer& server)
    : m_server(server)
{
    // The lambda captures the state pointer, not this, so the server's handler does not refer to
    // the FakeTranslator itself.
    m_server.handle("/translate_a/single",
        [state = m_state](const httplib::Request& req, httplib::Response& res) { serve(*state, req, res); });
}

FakeTranslator::~FakeTranslator()
{
    {
        std::lock_guard lock(m_state->mutex);
        // Set under the lock so a waiting serve() sees it when woken.
        m_state->ending = true;
    }
    m_state->changed.notify_all();
    // Requests still inside serve() must be gone before this object is.
    std::unique_lock lock(m_state->mutex);
    // Requests answer 503 once ending is set, so this wait ends when the last one leaves.
    m_state->changed.wait(lock, [this] { return m_state->atOnce == 0; });
}

void FakeTranslator::setMode(Mode mode)
{
    std::lock_guard lock(m_state->mutex);
    m_state->mode = mode;
}

void FakeTranslator::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_state->mutex);
    m_state->delay = delay;
}

void FakeTranslator::setDetected(std::string language)
{
    std::lock_guard lock(m_state->mutex);
    m_state->detected = std::move(language);
}

void FakeTranslator::hold()
{
    std::lock_guard lock(m_state->mutex);
    m_state->held = true;
}

void FakeTranslator::release()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->held = false;
    }
    // Held requests wake and check their condition again.
    m_state->changed.notify_all();
}

std::vector<FakeTranslator::Ask> FakeTranslator::asks() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->asks;
}

void FakeTranslator::clearAsks()
{
    std::lock_guard lock(m_state->mutex);
    m_state->asks.clear();
}

bool FakeTranslator::waitForAsks(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_state->mutex);
    // Woken by each new request in serve(); false when the count was not reached in time.
    return m_state->changed.wait_for(lock, timeout, [&] { return m_state->asks.size() >= count; });
}

int FakeTranslator::mostAtOnce() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->mostAtOnce;
}

std::string FakeTranslator::host() const
{
    return "127.0.0.1:" + std::to_string(m_server.port());
}

void FakeTranslator::serve(State& state, const httplib::Request& req, httplib::Response& res)
{
    const std::string source = req.get_param_value("sl");
    const std::string target = req.get_param_value("tl");
    const std::string text = req.get_param_value("q");
    std::unique_lock lock(state.mutex);
    // Once the destructor has begun, new requests are refused at once and never counted.
    if (state.ending) {
        res.status = 503;
        res.set_content("gone", "text/plain");
        return;
    }
    state.asks.emplace_back(source, text);
    // Example: a third request arriving while two wait raises atOnce and mostAtOnce to 3.
    state.mostAtOnce = std::max(state.mostAtOnce, ++state.atOnce);
    state.changed.notify_all();

    // Mode and delay are read on arrival, so a request that came in Hang mode waits for the
    // destructor even if the mode changes later.
    const Mode mode = state.mode;
    // A source of "auto" reports the detected language when one is set; otherwise the source is
    // echoed.
    const std::string named = source == "auto" && !state.detected.empty() ? state.detected : source;
    const auto delay = state.delay;
    // Only the destructor can cut the delay short.
    state.changed.wait_for(lock, delay, [&state] { return state.ending; });
    // Then waits for release, or for the destructor when in Hang mode.
    state.changed.wait(lock, [&] { return state.ending || (!state.held && mode != Mode::Hang); });

    if (state.ending) {
        res.status = 503;
        res.set_content("gone", "text/plain");
    } else {
        switch (mode) {
        case Mode::Answer: {
            using nlohmann::json;
            // The answer is the target in brackets before the text: target "en" and text "ok" give
            // "[en]ok".
            const json sentence = json::array({"[" + target + "]" + text, text, nullptr, nullptr, 1});
            res.set_content(json::array({json::array({sentence}), nullptr, named}).dump(), "application/json");
            break;
        }
        case Mode::RateLimited:
            res.status = 429;
            res.set_content("<html><body>Too many requests from your network</body></html>", "text/html");
            break;
        case Mode::Captcha:
            res.set_content("<!DOCTYPE html><html><body><form>Are you a robot?</form></body></html>", "text/html");
            break;
        case Mode::Empty: res.set_content(R"([[],null,"en"])", "application/json"); break;
        case Mode::Hang: break;
        }
    }
    // Lowered on every path once counted, so the destructor's wait can finish.
    --state.atOnce;
    state.changed.notify_all();
}

} // namespace liaison::test
