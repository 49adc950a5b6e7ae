#pragma once
// The DeepL API: POST <base>/v2/translate with a form body and the key in
// the Authorization header; answer {"translations":[{"text": ...}]}. 429 is
// a rate limit, 456 a used-up quota, 403 a refused key. Any thread; no state
// between requests.

#include "translate/translation_engine.h"

namespace liaison {

struct DeepLSettings {
    std::string key;
    // Empty: the free API for keys ending ":fx", the paid one otherwise.
    std::string baseUrl;
    std::string proxy;
};

// The server a key belongs to.
std::string deeplBaseUrlFor(const std::string& key);

// Its text is XML content (asked with tag_handling=xml): the program only
// ever asks it through the span guard, which escapes the text.
class DeepLEngine final : public TranslationEngine {
public:
    static constexpr const char* kName = "DeepL";
    explicit DeepLEngine(DeepLSettings settings);
    GbkText displayName() const override { return gbk(kName); }
    TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const override;
    bool offers(const TranslationRoute& route, std::string* why) const override;

private:
    DeepLSettings m_settings;
};

} // namespace liaison
