#include "translate/translation_client.h"

#include "net/http_get.h"
#include "text/codepage.h"
#include "translate/engine_languages.h"
#include "translate/language_detection.h"
#include "translate/translation_engine.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace liaison {
namespace {

constexpr const char* kDefaultBase = "https://translate.googleapis.com";

constexpr const char* kChinese = "zh-CN";

// "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=" for English; empty
// when Google does not offer the language.
std::string queryFor(const TranslationRoute& route)
{
    const std::optional<std::string> customer = route.toChinese() ? googleLanguages().sourceCode(route.language)
                                                                  : googleLanguages().targetCode(route.language);
    if (!customer)
        return {};
    const std::string source = route.toChinese() ? *customer : kChinese;
    const std::string target = route.toChinese() ? kChinese : *customer;
    return "/translate_a/single?client=gtx&sl=" + source + "&tl=" + target + "&dt=t&q=";
}

bool isLoopbackHost(const std::string& hostAndPort)
{
    if (hostAndPort.starts_with("[::1]"))
        return true;
    const std::string host = hostAndPort.substr(0, hostAndPort.find(':'));
    // "127.example.com" is a name like any other, not an address.
    return host == "localhost"
        || (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos);
}

} // namespace

std::string serviceBaseUrl(const std::string& host)
{
    if (host.empty())
        return kDefaultBase;
    std::string base = host;
    if (host.find("://") == std::string::npos)
        base = (isLoopbackHost(host) ? "http://" : "https://") + host;
    while (base.ends_with('/'))
        base.pop_back();
    return base;
}

GbkText translationUrl(const std::string& host, const GbkText& text, const TranslationRoute& route)
{
    const std::string query = queryFor(route);
    if (query.empty())
        return {};
    // The text travels as percent-encoded UTF-8: raw bytes would let "&",
    // "#", "+" or a line end cut the query, and the service reads UTF-8.
    std::string url = serviceBaseUrl(host) + query;
    url += percentEncode(text).bytes();
    return GbkText(std::move(url));
}

namespace {

// The segments when the answer has the service's shape, nullopt when it
// does not (an HTML page, a truncated answer).
std::optional<TextList> parseSegments(const ByteBuffer& utf8Answer)
{
    // The translated sentences are [0][i][0]; the rest of the answer (the
    // detected language, alternatives) is not part of the translation.
    const auto answer = nlohmann::json::parse(utf8Answer, nullptr, /*allow_exceptions=*/false);
    if (answer.is_discarded() || !answer.is_array() || answer.empty() || !answer[0].is_array())
        return std::nullopt;

    TextList segments;
    for (const auto& sentence : answer[0]) {
        if (!sentence.is_array() || sentence.empty() || !sentence[0].is_string())
            continue;
        segments.push_back(utf8ToGbk(sentence[0].get_ref<const std::string&>()));
    }
    return segments;
}

} // namespace

TextList extractSegments(const ByteBuffer& utf8Answer)
{
    return parseSegments(utf8Answer).value_or(TextList{});
}

std::string detectedLanguageOf(const ByteBuffer& utf8Answer)
{
    const auto answer = nlohmann::json::parse(utf8Answer, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_array() || answer.size() < 3 || !answer[2].is_string())
        return {};
    const std::string& code = answer[2].get_ref<const std::string&>();
    if (code.starts_with("zh"))
        return "zh";
    const std::string language = googleLanguages().languageOf(code);
    return language.empty() ? normalizeLanguageCode(code) : language;
}

TranslationResult requestTranslation(const TranslationService& service, const GbkText& text,
    const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel)
{
    if (text.empty())
        return {};
    if (!googleLanguages().offers(route))
        return unsupportedRoute(GbkText(kGoogleEngineName), route);
    const HttpResult http
        = httpFetch(translationUrl(service.host, text, route), engineHttpOptions(service.proxy, cancel));
    TranslationResult out = resultFrame(GbkText(kGoogleEngineName), http);
    // The public interface takes no key, so a 401 or 403 is the service
    // turning us away (often for the traffic of the whole address), not a
    // refused key the operator could fix.
    if (out.failure == TranslationFailure::Auth)
        out.failure = TranslationFailure::ServiceError;
    if (out.ok()) {
        if (const std::optional<TextList> segments = parseSegments(http.body)) {
            // Each segment carries its own spacing and punctuation: joined as
            // given, so nothing of ours ends up inside a reply to the customer.
            for (const GbkText& segment : *segments)
                out.text += segment;
            out.detectedLanguage = detectedLanguageOf(http.body);
        } else {
            out.failure = TranslationFailure::Unrecognised;
        }
    }
    // Untagged: this engine's lines read as they did before there were others.
    logEngineFailure({}, out);
    return out;
}

GbkText translateText(const TranslationService& service, const GbkText& text, const TranslationRoute& route)
{
    TranslationResult result = requestTranslation(service, text, route);
    return result.ok() ? std::move(result.text) : GbkText();
}

} // namespace liaison
