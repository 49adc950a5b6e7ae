#include "translate/translation_client.h"

#include "net/http_get.h"
#include "text/codepage.h"
#include "text/diagnostic_log.h"

#include <nlohmann/json.hpp>

namespace liaison {
namespace {

constexpr const char* kDefaultHost = "translate.googleapis.com";

// Requests block the UI thread, so a dead service must give up quickly.
constexpr std::chrono::milliseconds kConnectTimeout{3000};
constexpr std::chrono::milliseconds kTotalTimeout{5000};
// A translation answer is a few kilobytes; anything far larger is not one.
constexpr std::size_t kAnswerCap = 4u * 1024u * 1024u;

const char* queryFor(TranslationDirection direction)
{
    switch (direction) {
    case TranslationDirection::EnglishToChinese:
        return "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=";
    case TranslationDirection::ChineseToEnglish:
        return "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q=";
    }
    return "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=";
}

} // namespace

GbkText translationUrl(const std::string& host, const GbkText& text, TranslationDirection direction)
{
    // The text travels as percent-encoded UTF-8: raw bytes would let "&",
    // "#", "+" or a line end cut the query, and the service reads UTF-8.
    std::string url = "http://" + (host.empty() ? std::string(kDefaultHost) : host) + queryFor(direction);
    url += percentEncode(text).bytes();
    return GbkText(std::move(url));
}

TextList extractSegments(const ByteBuffer& utf8Answer)
{
    // The translated sentences are [0][i][0]; the rest of the answer (the
    // detected language, alternatives) is not part of the translation.
    const auto answer = nlohmann::json::parse(utf8Answer, nullptr, /*allow_exceptions=*/false);
    if (answer.is_discarded() || !answer.is_array() || answer.empty() || !answer[0].is_array())
        return {};

    TextList segments;
    for (const auto& sentence : answer[0]) {
        if (!sentence.is_array() || sentence.empty() || !sentence[0].is_string())
            continue;
        segments.push_back(utf8ToGbk(sentence[0].get_ref<const std::string&>()));
    }
    return segments;
}

GbkText translateText(const TranslationService& service, const GbkText& text, TranslationDirection direction)
{
    HttpOptions options;
    options.cancel = service.cancel;
    options.connectTimeout = kConnectTimeout;
    options.totalTimeout = kTotalTimeout;
    options.bodyCap = kAnswerCap;
    const HttpResult result = httpFetch(translationUrl(service.host, text, direction), options);
    if (!result.responded) {
        if (result.failure != HttpFailure::Cancelled)
            diag::warning("translate", std::string("translation failed: ") + describe(result.failure));
        return {};
    }
    if (result.status < 200 || result.status >= 300) {
        diag::warning("translate", "translation failed: HTTP " + std::to_string(result.status));
        return {};
    }

    // Each segment carries its own spacing and punctuation: joined as given,
    // so nothing of ours ends up inside a reply sent to the customer.
    GbkText translation;
    for (const GbkText& segment : extractSegments(result.body))
        translation += segment;
    return translation;
}

} // namespace liaison
