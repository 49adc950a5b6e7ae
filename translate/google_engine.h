#pragma once
// The Google web interface as an engine: requestTranslation behind the
// common face. Any thread; no state between requests.

#include "translate/engine_languages.h"
#include "translate/translation_client.h"
#include "translate/translation_engine.h"

namespace liaison {

class GoogleEngine final : public TranslationEngine {
public:
    explicit GoogleEngine(TranslationService service)
        : m_service(std::move(service))
    {
    }
    GbkText displayName() const override { return GbkText(kGoogleEngineName); }
    TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const override
    {
        return requestTranslation(m_service, text, route, cancel);
    }
    bool offers(const TranslationRoute& route, std::string* why) const override
    {
        return googleLanguages().offers(route, why);
    }

private:
    TranslationService m_service;
};

} // namespace liaison
