#pragma once
// Requests to the translation service's translate_a/single interface and
// the extraction of the translated text from its JSON answer.

#include "net/cancel_token.h"
#include "text/gbk_text.h"

#include <memory>
#include <string>

namespace liaison {

enum class TranslationDirection { EnglishToChinese, ChineseToEnglish };

// Where translations come from.
struct TranslationService {
    // Host or host:port of the service ("endpoints.ini"); the public
    // service when empty.
    std::string host;
};

// The request URL for a text: http://host/translate_a/single?...&q= and the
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
};

struct TranslationResult {
    GbkText text;
    TranslationFailure failure = TranslationFailure::None;
    long status = 0; // the HTTP status, when the service answered
    bool ok() const { return failure == TranslationFailure::None; }
};

// What the operator reads about a failure, in GBK ("翻译失败：..."); empty
// for a success.
GbkText failureNotice(const TranslationResult& result);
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
