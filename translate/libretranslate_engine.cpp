#include "translate/libretranslate_engine.h"

#include "text/codepage.h"
#include "text/diagnostic_log.h"
#include "translate/engine_languages.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace liaison {

// The server's table once asked; set once, under the lock, then never
// changed, so a reference to it stays good. One worker asks at a time, the
// lock not held over the network; the others wait for its answer.
struct LibreTranslateEngine::ServedLanguages {
    std::mutex mutex;
    std::condition_variable changed;
    bool asking = false;
    bool asked = false;
    std::optional<EngineLanguages> table;
};

LibreTranslateEngine::LibreTranslateEngine(LibreTranslateSettings settings)
    : m_settings(std::move(settings))
    , m_served(std::make_shared<ServedLanguages>())
{
    while (m_settings.baseUrl.ends_with('/'))
        m_settings.baseUrl.pop_back();
}

const EngineLanguages& LibreTranslateEngine::languages() const
{
    std::lock_guard lock(m_served->mutex);
    return m_served->table ? *m_served->table : libreTranslateLanguages();
}

bool LibreTranslateEngine::offers(const TranslationRoute& route, std::string* why) const
{
    return (route.english() ? libreTranslateLanguages() : languages()).offers(route, why);
}

void LibreTranslateEngine::prepare(const std::shared_ptr<CancelToken>& cancel) const
{
    ServedLanguages& served = *m_served;
    // A worker waiting for another's answer stops waiting as soon as its own
    // request is cancelled. Registered before the lock is taken and dropped
    // after it is let go: cancel() wakes us holding the token's own lock.
    bool cancelled = false;
    std::unique_ptr<CancelToken::Registration> registration;
    if (cancel)
        registration = cancel->onCancel([&served, &cancelled] {
            std::lock_guard lock(served.mutex);
            cancelled = true;
            served.changed.notify_all();
        });
    {
        std::unique_lock lock(served.mutex);
        served.changed.wait(lock, [&] { return served.asked || !served.asking || cancelled; });
        if (served.asked || cancelled)
            return;
        served.asking = true;
    }

    const HttpResult http
        = httpFetch(GbkText(m_settings.baseUrl + "/languages"), engineHttpOptions(m_settings.proxy, cancel));
    // A cancelled ask is made again by the next request, whichever worker
    // makes it.
    const bool cancelledAsk = http.failure == HttpFailure::Cancelled;
    std::optional<EngineLanguages> table;
    std::string problem;
    if (!http.responded)
        problem = describe(http.failure);
    else if (http.status < 200 || http.status > 299)
        problem = "status " + std::to_string(http.status);
    else if (!(table = libreTranslateLanguagesFrom(http.body, m_settings.chineseCode)))
        problem = "not a list of languages";
    const std::size_t count = table ? table->languages().size() : 0;
    {
        std::lock_guard lock(served.mutex);
        served.asking = false;
        if (!cancelledAsk) {
            served.asked = true;
            if (table)
                served.table.emplace(std::move(*table));
        }
    }
    served.changed.notify_all();
    if (cancelledAsk)
        return;
    if (!problem.empty()) {
        diag::warning("libretranslate", "the server's languages not read (" + problem + "); the usual ones are used");
        return;
    }
    diag::info("libretranslate", "the server's languages are used: " + std::to_string(count) + " both ways");
}

TranslationResult LibreTranslateEngine::translate(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const
{
    if (text.empty())
        return {};
    const bool toChinese = route.toChinese();
    // English is routed as it always was, whatever the server says.
    const EngineLanguages& table = route.english() ? libreTranslateLanguages() : languages();
    const std::optional<std::string> customer
        = toChinese ? table.sourceCode(route.language) : table.targetCode(route.language);
    if (!customer)
        return unsupportedRoute(displayName(), route);
    nlohmann::json request = {
        {"q", gbkToUtf8(text)},
        {"source", toChinese ? *customer : m_settings.chineseCode},
        {"target", toChinese ? m_settings.chineseCode : *customer},
        {"format", "text"},
    };
    if (!m_settings.key.empty())
        request["api_key"] = m_settings.key;

    HttpOptions options = engineHttpOptions(m_settings.proxy, cancel);
    options.method = HttpOptions::Method::Post;
    options.headers = {"Content-Type: application/json"};
    options.body = request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const HttpResult http = httpFetch(GbkText(m_settings.baseUrl + "/translate"), options);

    TranslationResult out = resultFrame(displayName(), http);
    if (out.ok()) {
        const auto answer = nlohmann::json::parse(http.body, nullptr, /*allow_exceptions=*/false);
        if (answer.is_object() && answer.contains("translatedText") && answer["translatedText"].is_string())
            out.text = utf8ToGbk(answer["translatedText"].get_ref<const std::string&>());
        else
            out.failure = TranslationFailure::Unrecognised;
    }
    logEngineFailure("libretranslate", out);
    return out;
}

} // namespace liaison
