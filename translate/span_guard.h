#pragma once
// An engine behind a guard that keeps the protected spans from it: the
// text goes out with placeholders, the answer comes back with the spans
// restored, and an answer that damaged a placeholder fails as Damaged, so
// the chain asks its next engine and nothing half-restored reaches a pane.
//
// translate() may be called from several threads at once, like the engine
// it guards. The policy is read once per request.

#include "translate/protected_spans.h"
#include "translate/translation_engine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace liaison {

// A fixed translation of a term into a language other than English.
struct TermTranslation {
    std::string language; // a tag as routes carry them: "es", "pt-BR"
    std::string text;
};

// A glossary line as the guard uses it, UTF-8: a term with a fixed English,
// or one kept as it is in English (`english` empty), and its fixed
// translations into other languages.
//
// In a conversation in another language the term goes out as that
// language's fixed translation ("pt" serves "pt-BR"); without one, as its
// fixed English, the spelling the operator approved for every foreign
// customer; without that, as it is. Either way it is protected: the engine
// never sees it. The customer's text is searched for each form the term may
// go out as in that language, and each comes back as the term; a line whose
// language the service detects is searched for every form.
struct GlossaryTerm {
    std::string chinese;
    std::string english;
    std::vector<TermTranslation> translations = {};
};

// What the guard protects: the privacy setting and the glossary. Replaced
// whole when the operator changes either; any thread.
class SpanPolicy {
public:
    struct Rules {
        bool privateData = true;
        std::vector<GlossaryTerm> glossary;
    };

    SpanPolicy() = default;
    explicit SpanPolicy(Rules rules);
    void replace(Rules rules);
    // One half of the rules replaced, the other kept: the privacy setting
    // and the glossary change apart.
    void setPrivateData(bool privateData);
    void setGlossary(std::vector<GlossaryTerm> glossary);
    Rules rules() const;
    // Goes up with every change of the rules.
    std::uint64_t revision() const { return m_revision.load(); }
    // The rules for one route: terms looked for in its source language. An
    // English route's rules are what they always were.
    SpanRules rulesFor(const TranslationRoute& route) const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Rules> m_rules = std::make_shared<const Rules>();
    std::atomic<std::uint64_t> m_revision{0};
};

class GuardedEngine final : public TranslationEngine {
public:
    GuardedEngine(
        std::unique_ptr<TranslationEngine> inner, std::shared_ptr<const SpanPolicy> policy, PlaceholderStyle style);
    GbkText displayName() const override { return m_inner->displayName(); }
    TranslationResult translate(
        const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const override;
    bool offers(const TranslationRoute& route, std::string* why) const override { return m_inner->offers(route, why); }
    void prepare(const std::shared_ptr<CancelToken>& cancel) const override { m_inner->prepare(cancel); }
    std::uint64_t answerGeneration() const override { return m_policy->revision(); }

private:
    std::unique_ptr<TranslationEngine> m_inner;
    std::shared_ptr<const SpanPolicy> m_policy;
    PlaceholderStyle m_style;
};

} // namespace liaison
