#include "translate/translation_client.h"

#include "net/http_get.h"
#include "text/codepage.h"
#include "text/diagnostic_log.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace liaison {
namespace {

constexpr const char* kDefaultBase = "https://translate.googleapis.com";

// A translation the operator waits for must give up in seconds.
constexpr std::chrono::milliseconds kConnectTimeout{3000};
constexpr std::chrono::milliseconds kTotalTimeout{5000};
// A translation answer is a few kilobytes; anything far larger is not one.
constexpr std::size_t kAnswerCap = 4u * 1024u * 1024u;

const char* queryFor(TranslationDirection direction)
{
    switch (direction) {
    case TranslationDirection::EnglishToChinese: return "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=";
    case TranslationDirection::ChineseToEnglish: return "/translate_a/single?client=gtx&sl=zh-CN&tl=en&dt=t&q=";
    }
    return "/translate_a/single?client=gtx&sl=en&tl=zh-CN&dt=t&q=";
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

GbkText translationUrl(const std::string& host, const GbkText& text, TranslationDirection direction)
{
    // The text travels as percent-encoded UTF-8: raw bytes would let "&",
    // "#", "+" or a line end cut the query, and the service reads UTF-8.
    std::string url = serviceBaseUrl(host) + queryFor(direction);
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

TranslationFailure failureOf(HttpFailure failure)
{
    switch (failure) {
    case HttpFailure::TimedOut: return TranslationFailure::TimedOut;
    case HttpFailure::Cancelled: return TranslationFailure::Cancelled;
    default: return TranslationFailure::Unreachable;
    }
}

} // namespace

TextList extractSegments(const ByteBuffer& utf8Answer)
{
    return parseSegments(utf8Answer).value_or(TextList{});
}

const char* describe(TranslationFailure failure)
{
    switch (failure) {
    case TranslationFailure::None: return "translated";
    case TranslationFailure::Unreachable: return "service unreachable";
    case TranslationFailure::TimedOut: return "timed out";
    case TranslationFailure::RateLimited: return "rate-limited";
    case TranslationFailure::Unrecognised: return "unrecognised answer";
    case TranslationFailure::ServiceError: return "service error";
    case TranslationFailure::Cancelled: return "cancelled";
    case TranslationFailure::Quota: return "quota used up";
    case TranslationFailure::Auth: return "key refused";
    }
    return "failed";
}

GbkText failureReason(const TranslationResult& result)
{
    GbkText why;
    switch (result.failure) {
    case TranslationFailure::None:
    case TranslationFailure::Cancelled: return {};
    case TranslationFailure::Unreachable: why = "无法连接翻译服务，稍后自动重试"_gbk; break;
    case TranslationFailure::TimedOut: why = "翻译服务没有及时回答，稍后自动重试"_gbk; break;
    case TranslationFailure::RateLimited: why = "翻译服务限流（HTTP 429），稍后自动重试"_gbk; break;
    case TranslationFailure::Unrecognised: why = "翻译服务返回了无法识别的内容（可能是验证码页面）"_gbk; break;
    case TranslationFailure::ServiceError:
        why = gbk("翻译服务出错（HTTP " + std::to_string(result.status) + "），稍后自动重试");
        break;
    case TranslationFailure::Quota: why = "翻译服务的额度已用完，请在“我的账户”页的翻译服务中换用其他引擎"_gbk; break;
    case TranslationFailure::Auth: why = "翻译服务拒绝了密钥，请在“我的账户”页的翻译服务中检查"_gbk; break;
    }
    return why;
}

GbkText failureNotice(const TranslationResult& result)
{
    const GbkText why = failureReason(result);
    if (why.empty())
        return {};
    // Which engine failed, when one was asked: "翻译失败（DeepL）：...".
    const GbkText who = result.engine.empty() ? GbkText() : "（"_gbk + result.engine + "）"_gbk;
    return "翻译失败"_gbk + who + "："_gbk + why;
}

TranslationResult requestTranslation(const TranslationService& service, const GbkText& text,
    TranslationDirection direction, const std::shared_ptr<CancelToken>& cancel)
{
    TranslationResult out;
    if (text.empty())
        return out;
    HttpOptions options;
    options.cancel = cancel;
    options.connectTimeout = kConnectTimeout;
    options.totalTimeout = kTotalTimeout;
    options.bodyCap = kAnswerCap;
    options.proxy = service.proxy;
    const HttpResult result = httpFetch(translationUrl(service.host, text, direction), options);
    out.status = result.status;
    out.engine = GbkText("Google");
    out.retryAfter = result.retryAfter;
    if (!result.responded)
        out.failure = failureOf(result.failure);
    else if (result.status == 429)
        out.failure = TranslationFailure::RateLimited;
    else if (result.status < 200 || result.status >= 300)
        out.failure = TranslationFailure::ServiceError;
    else if (const std::optional<TextList> segments = parseSegments(result.body)) {
        // Each segment carries its own spacing and punctuation: joined as
        // given, so nothing of ours ends up inside a reply to the customer.
        for (const GbkText& segment : *segments)
            out.text += segment;
    } else {
        out.failure = TranslationFailure::Unrecognised;
    }
    if (!out.ok() && out.failure != TranslationFailure::Cancelled) {
        std::string what = std::string("translation failed: ") + describe(out.failure);
        if (result.responded)
            what += " (HTTP " + std::to_string(result.status) + ")";
        diag::warning("translate", what);
    }
    return out;
}

GbkText translateText(const TranslationService& service, const GbkText& text, TranslationDirection direction)
{
    TranslationResult result = requestTranslation(service, text, direction);
    return result.ok() ? std::move(result.text) : GbkText();
}

} // namespace liaison
