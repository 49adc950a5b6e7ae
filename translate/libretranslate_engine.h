#pragma once
// A LibreTranslate server: POST <base>/translate with a JSON body, answer
// {"translatedText": ...}; errors {"error": ...} with 400, 403 (the key) or
// 429. Any thread; no state between requests.

#include "translate/translation_engine.h"

namespace liaison {

struct LibreTranslateSettings {
    std::string baseUrl;            // "https://translate.example.org", no trailing "/" needed
    std::string key;                // sent as api_key when set
    std::string chineseCode = "zh"; // some servers name it "zh-Hans"
    std::string proxy;
};

class LibreTranslateEngine final : public TranslationEngine {
public:
    static constexpr const char* kName = "LibreTranslate";
    explicit LibreTranslateEngine(LibreTranslateSettings settings);
    GbkText displayName() const override { return gbk(kName); }
    TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const override;
    bool offers(const TranslationRoute& route, std::string* why) const override;

private:
    LibreTranslateSettings m_settings;
};

} // namespace liaison
