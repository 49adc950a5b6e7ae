#pragma once
// A LibreTranslate server: POST <base>/translate with a JSON body, answer
// {"translatedText": ...}; errors {"error": ...} with 400, 403 (the key) or
// 429. The languages are the server's own (GET <base>/languages, asked once
// by prepare()) or, until then or when that fails, the usual ones
// (libreTranslateLanguages). English is always routed by the usual ones, so
// an English conversation asks and sends what it always did. Any thread.

#include "translate/engine_languages.h"
#include "translate/translation_engine.h"

#include <memory>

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
    // Asks the server for its languages, once; a cancelled ask is made again
    // with the next request. While one worker asks, the others wait for its
    // answer, each until its own request is cancelled.
    void prepare(const std::shared_ptr<CancelToken>& cancel) const override;

private:
    struct ServedLanguages;
    const EngineLanguages& languages() const;

    LibreTranslateSettings m_settings;
    std::shared_ptr<ServedLanguages> m_served;
};

} // namespace liaison
