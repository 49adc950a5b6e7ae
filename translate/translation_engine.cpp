/*
 * Holds what every engine shares around one HTTP request. engineHttpOptions sets the limits before
 * the fetch, and resultFrame sorts the HTTP outcome into a TranslationFailure afterwards. The
 * engine then refines that result, and logEngineFailure writes the failure once without text.
 * formEncode builds form bodies, and unsupportedRoute gives the refusal for a route an engine does
 * not offer.
 */
#include "translate/translation_engine.h"

#include "text/diagnostic_log.h"

namespace liaison {

namespace {

// A translation the operator waits for must give up in seconds.
constexpr std::chrono::milliseconds kConnectTimeout{3000};
// The whole request, connection included, is bounded at five seconds.
constexpr std::chrono::milliseconds kTotalTimeout{5000};
// A translation answer is a few kilobytes; anything far larger is not one.
constexpr std::size_t kAnswerCap = 4u * 1024u * 1024u;

} // namespace

HttpOptions engineHttpOptions(const std::string& proxy, const std::shared_ptr<CancelToken>& cancel)
{
    HttpOptions options;
    options.connectTimeout = kConnectTimeout;
    options.totalTimeout = kTotalTimeout;
    options.bodyCap = kAnswerCap;
    options.proxy = proxy;
    options.cancel = cancel;
    return options;
}

std::string formEncode(std::string_view utf8)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // Three bytes per input byte is the worst case, when every byte is escaped.
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // Only RFC 3986 unreserved characters pass through; a space becomes "%20" and the UTF-8
        // byte 0xE4 becomes "%E4", with the high nibble (b >> 4) written first.
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 0x0F];
        }
    }
    return out;
}

TranslationResult resultFrame(const GbkText& engine, const HttpResult& http)
{
    TranslationResult out;
    out.engine = engine;
    out.status = http.status;
    out.retryAfter = http.retryAfter;
    // With no response, the status carries no meaning; only time-out and cancel keep their own
    // kind, and every other transport failure counts as Unreachable.
    if (!http.responded) {
        switch (http.failure) {
        case HttpFailure::TimedOut: out.failure = TranslationFailure::TimedOut; break;
        case HttpFailure::Cancelled: out.failure = TranslationFailure::Cancelled; break;
        default: out.failure = TranslationFailure::Unreachable; break;
        }
    } else if (http.status == 429) {
        // 429 is tested before the general range check, so a rate limit is never reported as
        // ServiceError.
        out.failure = TranslationFailure::RateLimited;
    } else if (http.status == 401 || http.status == 403) {
        out.failure = TranslationFailure::Auth;
    } else if (http.status < 200 || http.status >= 300) {
        // A 500 or an unfollowed 302 lands here; any 2xx leaves the failure as the
        // default-constructed result has it.
        out.failure = TranslationFailure::ServiceError;
    }
    return out;
}

void logEngineFailure(std::string_view engine, const TranslationResult& result)
{
    // A cancel is the owner's own stop, not a service fault, so it is not logged.
    if (result.ok() || result.failure == TranslationFailure::Cancelled)
        return;
    std::string what = "translation failed";
    if (!engine.empty()) {
        what += " at ";
        what += engine;
    }
    what += ": ";
    what += describe(result.failure);
    // A status of 0 means nothing answered, so no HTTP code is shown.
    if (result.status > 0)
        what += " (HTTP " + std::to_string(result.status) + ")";
    diag::warning("translate", what);
}

TranslationResult unsupportedRoute(const GbkText& engine, const TranslationRoute& route)
{
    TranslationResult refused;
    refused.engine = engine;
    refused.failure = TranslationFailure::Unsupported;
    // The route's language is kept so the refusal can say which language was missing.
    refused.language = route.language;
    return refused;
}

} // namespace liaison
