#pragma once
// Requests to the Google web translation interface (translate_a/single)
// and the extraction of the translated text from its JSON answer.

#include "net/cancel_token.h"
#include "text/gbk_text.h"
#include "translate/translation_result.h"

#include <memory>
#include <string>

namespace liaison {

// What the operator reads for this engine.
inline constexpr const char* kGoogleEngineName = "Google";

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
// The customer's language in Google's code (googleLanguages()); a route
// Google does not offer gives the empty text.
GbkText translationUrl(const std::string& host, const GbkText& text, const TranslationRoute& route);
// The segments of an answer ([0][i][0] strings, in order), as text. Anything
// that is not JSON of that shape gives no segments.
TextList extractSegments(const ByteBuffer& utf8Answer);

// One blocking request, from any thread. An empty text is translated to
// the empty text without asking the service.
// `cancel` is the request owner's stop switch (none: runs to its time-outs).
TranslationResult requestTranslation(const TranslationService& service, const GbkText& text,
    const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel = {});
// The same, the translation alone: empty on any failure.
GbkText translateText(const TranslationService& service, const GbkText& text, const TranslationRoute& route);
// The language the answer says the text was in ([2]), as the program
// writes codes; empty when it names none.
std::string detectedLanguageOf(const ByteBuffer& utf8Answer);

} // namespace liaison
