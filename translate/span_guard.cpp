#include "translate/span_guard.h"

#include "text/codepage.h"
#include "text/diagnostic_log.h"

namespace liaison {

SpanPolicy::SpanPolicy(Rules rules)
    : m_rules(std::make_shared<const Rules>(std::move(rules)))
{
}

void SpanPolicy::replace(Rules rules)
{
    auto fresh = std::make_shared<const Rules>(std::move(rules));
    std::lock_guard lock(m_mutex);
    m_rules.swap(fresh);
    ++m_revision;
}

void SpanPolicy::setPrivateData(bool privateData)
{
    std::lock_guard lock(m_mutex);
    Rules rules = *m_rules;
    rules.privateData = privateData;
    m_rules = std::make_shared<const Rules>(std::move(rules));
    ++m_revision;
}

void SpanPolicy::setGlossary(std::vector<GlossaryTerm> glossary)
{
    std::lock_guard lock(m_mutex);
    Rules rules = *m_rules;
    rules.glossary = std::move(glossary);
    m_rules = std::make_shared<const Rules>(std::move(rules));
    ++m_revision;
}

SpanPolicy::Rules SpanPolicy::rules() const
{
    std::lock_guard lock(m_mutex);
    return *m_rules;
}

SpanRules SpanPolicy::rulesFor(TranslationDirection direction) const
{
    std::shared_ptr<const Rules> rules;
    {
        std::lock_guard lock(m_mutex);
        rules = m_rules;
    }
    SpanRules out;
    out.privateData = rules->privateData;
    for (const GlossaryTerm& term : rules->glossary) {
        if (term.english.empty())
            out.terms.push_back({term.chinese, term.chinese});
        else if (direction == TranslationDirection::ChineseToEnglish)
            out.terms.push_back({term.chinese, term.english});
        else
            out.terms.push_back({term.english, term.chinese});
    }
    return out;
}

GuardedEngine::GuardedEngine(
    std::unique_ptr<TranslationEngine> inner, std::shared_ptr<const SpanPolicy> policy, PlaceholderStyle style)
    : m_inner(std::move(inner))
    , m_policy(policy ? std::move(policy) : std::make_shared<const SpanPolicy>())
    , m_style(style)
{
}

TranslationResult GuardedEngine::translate(
    const GbkText& text, const TranslationRoute& route, const std::shared_ptr<CancelToken>& cancel) const
{
    const ByteBuffer utf8 = gbkToUtf8(text);
    const std::vector<ProtectedSpan> spans = findProtectedSpans(utf8, m_policy->rulesFor(route.direction));
    // An engine reading XML gets every text escaped, spans or none.
    if (spans.empty() && m_style == PlaceholderStyle::Braces)
        return m_inner->translate(text, route, cancel);

    const MaskedText masked = maskSpans(utf8, spans, m_style);
    TranslationResult result = m_inner->translate(utf8ToGbk(masked.text), route, cancel);
    if (!result.ok())
        return result;
    if (std::optional<std::string> whole = restoreSpans(gbkToUtf8(result.text), masked)) {
        result.text = utf8ToGbk(*whole);
        return result;
    }
    // Counts only: the spans are the very things the log must not hold.
    diag::warning("translate",
        "answer refused: a protected span came back lost, doubled or altered, or a tag of its own ("
            + std::to_string(spans.size()) + " spans)");
    result.text = GbkText();
    result.failure = TranslationFailure::Damaged;
    return result;
}

} // namespace liaison
