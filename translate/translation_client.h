#pragma once
// Requests to the translation service's translate_a/single interface and
// the extraction of the translated text from its JSON answer.

#include "net/cancel_token.h"
#include "text/gbk_text.h"

#include <memory>
#include <string>

namespace liaison {

enum class TranslationDirection { EnglishToChinese, ChineseToEnglish };

// Where translations come from and who may stop them.
struct TranslationService {
    // Host or host:port of the service ("endpoints.ini"); the public
    // service when empty.
    std::string host;
    // The owner's stop switch for the requests made with this service.
    std::shared_ptr<CancelToken> cancel;
};

// The request URL for a text: http://host/translate_a/single?...&q= and the
// text percent-encoded as UTF-8.
GbkText translationUrl(const std::string& host, const GbkText& text, TranslationDirection direction);
// The segments of an answer ([0][i][0] strings, in order), as GBK. Anything
// that is not JSON of that shape gives no segments.
TextList extractSegments(const ByteBuffer& utf8Answer);
// One blocking request; the empty text on any failure.
GbkText translateText(const TranslationService& service, const GbkText& text, TranslationDirection direction);

} // namespace liaison
