/*
 * Implements the DeepL engine. It picks the free or paid host from the key unless a base URL is
 * given. It posts the UTF-8 text as XML, so protected spans survive as <x> elements, and turns the
 * JSON translations back into GBK. HTTP 456 becomes Quota, on top of the transport failures
 * resultFrame reports.
 */
#include "translate/deepl_engine.h"

#include "text/codepage.h"
#include "translate/engine_languages.h"

#include <nlohmann/json.hpp>

namespace liaison {

std::string deeplBaseUrlFor(const std::string& key)
{
    // A key ending in ":fx" selects the api-free host; any other key selects the paid one.
    return key.ends_with(":fx") ? "https://api-free.deepl.com" : "https://api.deepl.com";
}

DeepLEngine::DeepLEngine(DeepLSettings settings)
    : m_settings(std::move(settings))
{
    // An explicit base URL wins. Trailing slashes are stripped so that "/v2/translate" appends
    // cleanly.
    if (m_settings.baseUrl.empty())
        m_settings.baseUrl = deeplBaseUrlFor(m_settings.key);
    while (m_settings.baseUrl.ends_with('/'))
        m_settings.baseUrl.pop_back();
}

bool DeepLEngine::offers(const TranslationRoute& route, std::string* why) const
{
    return deeplLanguages().offers(route, why);
}

TranslationResult DeepLEngine::translate(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const
{
    if (text.empty())
        return {};
    // DeepL names some targets by their variant only (EN-US, PT-BR).
    const std::optional<std::string> customer
        = route.toChinese() ? deeplLanguages().sourceCode(route.language) : deeplLanguages().targetCode(route.language);
    if (!customer)
        return unsupportedRoute(displayName(), route);
    std::string languages = route.toChinese() ? "&source_lang=" + *customer + "&target_lang=ZH"
                                              : "&source_lang=ZH&target_lang=" + *customer;
    if (customer->empty())
        languages = "&target_lang=ZH"; // DeepL detects when no source is named

    HttpOptions options = engineHttpOptions(m_settings.proxy, cancel);
    options.method = HttpOptions::Method::Post;
    // The key travels only in the Authorization header, never in the form.
    options.headers
        = {"Authorization: DeepL-Auth-Key " + m_settings.key, "Content-Type: application/x-www-form-urlencoded"};
    // The text is XML: the span guard escapes it and writes each protected
    // span as an empty <x> element, which DeepL keeps where it belongs.
    options.body = "text=" + formEncode(gbkToUtf8(text)) + languages + "&tag_handling=xml&ignore_tags=x";
    const HttpResult http = httpFetch(GbkText(m_settings.baseUrl + "/v2/translate"), options);

    TranslationResult out = resultFrame(displayName(), http);
    // Checked after resultFrame, so 456 is reported as Quota whatever resultFrame set.
    if (http.responded && http.status == 456)
        out.failure = TranslationFailure::Quota;
    if (out.ok()) {
        const auto answer = nlohmann::json::parse(http.body, nullptr, /*allow_exceptions=*/false);
        const bool shaped = answer.is_object() && answer.contains("translations") && answer["translations"].is_array()
            && !answer["translations"].empty();
        bool complete = shaped;
        if (shaped) {
            // One text was sent, so one translation is expected; more are
            // joined as they come rather than dropped.
            for (const auto& item : answer["translations"]) {
                if (!item.is_object() || !item.contains("text") || !item["text"].is_string()) {
                    complete = false;
                    break;
                }
                out.text += utf8ToGbk(item["text"].get_ref<const std::string&>());
                if (item.contains("detected_source_language") && item["detected_source_language"].is_string()) {
                    const std::string& code = item["detected_source_language"].get_ref<const std::string&>();
                    // "ZH" maps straight to "zh". When there are several items, the last one that
                    // carries a detection wins.
                    out.detectedLanguage = code == "ZH" ? "zh" : deeplLanguages().languageOf(code);
                }
            }
        }
        // An empty array or any malformed item gives Unrecognised, and the text is cleared even if
        // earlier items were already appended.
        if (!complete) {
            out.text = GbkText();
            out.failure = TranslationFailure::Unrecognised;
        }
    }
    logEngineFailure("deepl", out);
    return out;
}

} // namespace liaison
