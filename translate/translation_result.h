#pragma once
// What every translation engine gives back: the direction asked, the result
// and the kinds of failure, and how a failure reads to the operator and in
// the diagnostic log. Plain values, any thread.

#include "text/gbk_text.h"

#include <chrono>
#include <optional>
#include <string>

namespace liaison {

// Toward Chinese from the customer's language, or from Chinese toward it.
// The names stay from the days when the customer's language was always
// English.
enum class TranslationDirection { EnglishToChinese, ChineseToEnglish };

inline constexpr const char* kEnglish = "en";
// Toward Chinese only: the service names the language itself (its answer
// then says which, in TranslationResult::detectedLanguage).
inline constexpr const char* kAnyLanguage = "auto";

// One request's way: its direction and the customer's language (ISO 639-1
// or a BCP-47 tag: "es", "pt-BR"). A direction alone is the English route,
// the one every request took before there were other languages: its
// requests are byte for byte what they were.
struct TranslationRoute {
    TranslationRoute(TranslationDirection direction, std::string language = kEnglish)
        : direction(direction)
        , language(language.empty() ? std::string(kEnglish) : std::move(language))
    {
    }
    TranslationDirection direction;
    std::string language;

    bool toChinese() const { return direction == TranslationDirection::EnglishToChinese; }
    bool english() const { return language == kEnglish; }
    friend bool operator==(const TranslationRoute&, const TranslationRoute&) = default;
};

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
    Damaged,      // the answer lost or altered a protected span (an order number, an email...)
    Unsupported,  // no configured engine translates the customer's language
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
    // The language the service says the text was in (the free endpoint's
    // answer, DeepL's detected_source_language, Baidu's "from"), as the
    // program writes codes ("es", "he"); empty when it said none. A service
    // asked with a fixed source mostly echoes it.
    std::string detectedLanguage;
    // The customer's language of the request, on an Unsupported failure.
    std::string language;
    bool ok() const { return failure == TranslationFailure::None; }
};

// What the operator reads about a failure, as text: "翻译失败（DeepL）：" and
// the reason ("翻译失败：" when no engine was named); empty for a success
// or a cancel.
GbkText failureNotice(const TranslationResult& result);
// The reason alone ("翻译服务限流（HTTP 429），稍后自动重试").
GbkText failureReason(const TranslationResult& result);
// A short English name of the failure for the diagnostic log.
const char* describe(TranslationFailure failure);

} // namespace liaison
