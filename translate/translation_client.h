#pragma once
// Requests to the Google web translation interface (translate_a/single),
// the extraction of the translated text from its JSON answer, and the
// result and failure kinds every translation engine shares.

#include "net/cancel_token.h"
#include "text/gbk_text.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace liaison {

enum class TranslationDirection { EnglishToChinese, ChineseToEnglish };

// Where translations come from.
struct TranslationService {
    // Where the service is ("endpoints.ini"); see serviceBaseUrl. The public
    // service when empty.
    std::string host;
    // The proxy for these requests ("http://..." or "socks5h://..."); none
    // when empty.
    std::string proxy = {};
};

// The scheme and authority the requests go to. A value with a scheme
// ("http://127.0.0.1:8080") is used as it is; a bare host or host:port gets
// https, except a loopback one (localhost, 127.x.x.x, [::1]) which gets plain
// http, the way the local fakes and tests serve it. The answers carry the
// customers' conversations, so nothing else goes out in the clear.
std::string serviceBaseUrl(const std::string& host);
// The request URL for a text: <base>/translate_a/single?...&q= and the
// text percent-encoded as UTF-8.
GbkText translationUrl(const std::string& host, const GbkText& text, TranslationDirection direction);
// The segments of an answer ([0][i][0] strings, in order), as GBK. Anything
// that is not JSON of that shape gives no segments.
TextList extractSegments(const ByteBuffer& utf8Answer);

// Why a translation did not come back.
enum class TranslationFailure {
    None,
    Unreachable,  // no connection to the service
    TimedOut,     // no answer within the time-outs
    RateLimited,  // HTTP 429: the service asks us to slow down
    Unrecognised, // an answer that is no translation (a captcha page, say)
    ServiceError, // any other HTTP status
    Cancelled,    // its owner stopped it
    Quota,        // the account's allowance is used up
    Auth,         // the key or account was refused
};

struct TranslationResult {
    GbkText text;
    TranslationFailure failure = TranslationFailure::None;
    long status = 0; // the HTTP status, when the service answered
    // The display name of the engine that answered or failed last ("Google",
    // "百度"); empty when no engine was asked.
    GbkText engine;
    // How long the service asked us to stay away (its Retry-After).
    std::optional<std::chrono::seconds> retryAfter;
    bool ok() const { return failure == TranslationFailure::None; }
};

// What the operator reads about a failure, in GBK: "翻译失败（DeepL）：" and
// the reason ("翻译失败：" when no engine was named); empty for a success
// or a cancel.
GbkText failureNotice(const TranslationResult& result);
// The reason alone ("翻译服务限流（HTTP 429），稍后自动重试").
GbkText failureReason(const TranslationResult& result);
// A short English name of the failure for the diagnostic log.
const char* describe(TranslationFailure failure);

// One blocking request, from any thread. An empty text is translated to
// the empty text without asking the service.
// `cancel` is the request owner's stop switch (none: runs to its time-outs).
TranslationResult requestTranslation(const TranslationService& service, const GbkText& text,
    TranslationDirection direction, const std::shared_ptr<CancelToken>& cancel = {});
// The same, the translation alone: empty on any failure.
GbkText translateText(const TranslationService& service, const GbkText& text, TranslationDirection direction);

} // namespace liaison
