#pragma once
// One translation service behind a common face, and what the engines share:
// their time-outs, the form and JSON encodings, and the sorting of an HTTP
// outcome into a TranslationFailure.
//
// translate() blocks and may be called from several threads at once; an
// engine keeps no state between requests but what prepare() learns once. Failures come back as values,
// each logged once (kind and status, never the text or a key).

#include "net/http_get.h"
#include "translate/translation_result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace liaison {

class TranslationEngine {
public:
    virtual ~TranslationEngine() = default;
    // What the operator reads ("DeepL", "百度").
    virtual GbkText displayName() const = 0;
    // An empty text is translated to the empty text without asking.
    virtual TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const = 0;
    // Whether it translates that route at all; when it does not, the chain
    // passes it over and logs `why` ("no Vietnamese"). Every route by
    // default.
    virtual bool offers(const TranslationRoute& route, std::string* why = nullptr) const
    {
        (void)route;
        (void)why;
        return true;
    }
    // Before a request through the chain in a language other than English,
    // on the worker that makes it: what
    // the engine learns once from its service (LibreTranslate: its
    // languages), for offers() and translate() to use. The first call may
    // block up to the request time-outs; later ones return at once. Nothing
    // by default.
    virtual void prepare(const std::shared_ptr<CancelToken>& cancel) const { (void)cancel; }
    // Goes up whenever the same text and route would be answered otherwise
    // (a new glossary): the chain keeps no answer across it.
    virtual std::uint64_t answerGeneration() const { return 0; }
};

// What the panes call to translate, from their worker threads.
using TranslateFunction = std::function<TranslationResult(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel)>;

// The time-outs and answer cap of a translation request the operator waits
// for, with the engine's proxy (none when empty) and the owner's token.
HttpOptions engineHttpOptions(const std::string& proxy, const std::shared_ptr<CancelToken>& cancel);
// application/x-www-form-urlencoded: unreserved ASCII kept, every other
// byte "%XX" (a space too, never "+").
std::string formEncode(std::string_view utf8);
// The result's frame for an HTTP outcome: the engine's name, the status, the
// Retry-After, and the failure when nothing came back, 429 (RateLimited),
// 401/403 (Auth) or another status outside 2xx (ServiceError). An engine
// refines it from its own error shapes and fills the text when it is None.
TranslationResult resultFrame(const GbkText& engine, const HttpResult& http);
// The Unsupported failure of an engine asked for a route it does not offer.
TranslationResult unsupportedRoute(const GbkText& engine, const TranslationRoute& route);
// Writes the failure to the diagnostic log (nothing for a success or a
// cancel); `engine` is an ASCII tag such as "deepl", none for Google, whose
// lines the log's readers know without one.
void logEngineFailure(std::string_view engine, const TranslationResult& result);

} // namespace liaison
