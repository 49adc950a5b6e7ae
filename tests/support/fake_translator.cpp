#include "support/fake_translator.h"

#include <nlohmann/json.hpp>

namespace liaison::test {

FakeTranslator::FakeTranslator(LoopbackServer& server)
    : m_server(server)
{
    m_server.handle(
        "/translate_a/single", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
}

FakeTranslator::~FakeTranslator()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    // Requests still inside serve() must be gone before this object is.
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_atOnce == 0; });
}

void FakeTranslator::setMode(Mode mode)
{
    std::lock_guard lock(m_mutex);
    m_mode = mode;
}

void FakeTranslator::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FakeTranslator::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void FakeTranslator::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_changed.notify_all();
}

std::vector<FakeTranslator::Ask> FakeTranslator::asks() const
{
    std::lock_guard lock(m_mutex);
    return m_asks;
}

void FakeTranslator::clearAsks()
{
    std::lock_guard lock(m_mutex);
    m_asks.clear();
}

bool FakeTranslator::waitForAsks(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_asks.size() >= count; });
}

int FakeTranslator::mostAtOnce() const
{
    std::lock_guard lock(m_mutex);
    return m_mostAtOnce;
}

std::string FakeTranslator::host() const
{
    return "127.0.0.1:" + std::to_string(m_server.port());
}

void FakeTranslator::serve(const httplib::Request& req, httplib::Response& res)
{
    const std::string source = req.get_param_value("sl");
    const std::string target = req.get_param_value("tl");
    const std::string text = req.get_param_value("q");
    std::unique_lock lock(m_mutex);
    m_asks.emplace_back(source, text);
    m_mostAtOnce = std::max(m_mostAtOnce, ++m_atOnce);
    m_changed.notify_all();

    const Mode mode = m_mode;
    const auto delay = m_delay;
    m_changed.wait_for(lock, delay, [this] { return m_ending; });
    m_changed.wait(lock, [&] { return m_ending || (!m_held && mode != Mode::Hang); });

    if (m_ending) {
        res.status = 503;
        res.set_content("gone", "text/plain");
    } else {
        switch (mode) {
        case Mode::Answer: {
            using nlohmann::json;
            const json sentence = json::array({"[" + target + "]" + text, text, nullptr, nullptr, 1});
            res.set_content(json::array({json::array({sentence}), nullptr, source}).dump(), "application/json");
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
    --m_atOnce;
    m_changed.notify_all();
}

} // namespace liaison::test
