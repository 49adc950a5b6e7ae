#include "translate/libretranslate_engine.h"

#include "text/codepage.h"
#include "translate/engine_languages.h"

#include <nlohmann/json.hpp>

namespace liaison {

LibreTranslateEngine::LibreTranslateEngine(LibreTranslateSettings settings)
    : m_settings(std::move(settings))
{
    while (m_settings.baseUrl.ends_with('/'))
        m_settings.baseUrl.pop_back();
}

bool LibreTranslateEngine::offers(const TranslationRoute& route, std::string* why) const
{
    return libreTranslateLanguages().offers(route, why);
}

TranslationResult LibreTranslateEngine::translate(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const
{
    if (text.empty())
        return {};
    const bool toChinese = route.toChinese();
    const std::optional<std::string> customer = toChinese ? libreTranslateLanguages().sourceCode(route.language)
                                                          : libreTranslateLanguages().targetCode(route.language);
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
