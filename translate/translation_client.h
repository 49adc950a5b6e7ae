#pragma once
// Requests to the translation service's translate_a/single interface and
// the extraction of the translated text from its JSON answer.

#include "text/gbk_text.h"

#include <string>

namespace liaison {

enum class TranslationDirection { EnglishToChinese, ChineseToEnglish };

// Host or host:port of the service (from "endpoints.ini"); set once at
// start-up on the UI thread.
void setTranslationHost(const std::string& hostAndPort);
std::string translationHost();

// The request URL for a text: http://host/translate_a/single?...&q= and the
// text percent-encoded as UTF-8.
GbkText translationUrl(const GbkText& text, TranslationDirection direction);
// The segments of an answer ([0][i][0] strings, in order), as GBK. Anything
// that is not JSON of that shape gives no segments.
TextList extractSegments(const ByteBuffer& utf8Answer);
// One blocking request; the empty text on any failure.
GbkText translateText(const GbkText& text, TranslationDirection direction);

} // namespace liaison
