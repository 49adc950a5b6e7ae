/*
 * SpanPolicy keeps its rules as one immutable Rules object behind a shared pointer, swapped whole
 * under a mutex, with a revision counter that goes up on every change. rulesFor copies that
 * pointer once and turns the glossary into the per-route term pairs that span detection looks for.
 * GuardedEngine converts the GBK text to UTF-8, finds the protected spans, masks them with
 * placeholders, and sends the masked text to the inner engine. It then restores the spans in the
 * answer, or turns the answer into a Damaged failure with no text. answerGeneration reports the
 * policy revision, so answers cached under older rules are not found.
 */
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
    // The new Rules is built before locking, and swap leaves the old pointer in `fresh`. That
    // pointer is released only after the lock, so freeing the old glossary happens outside the
    // critical section.
    auto fresh = std::make_shared<const Rules>(std::move(rules));
    std::lock_guard lock(m_mutex);
    m_rules.swap(fresh);
    ++m_revision;
}

void SpanPolicy::setPrivateData(bool privateData)
{
    std::lock_guard lock(m_mutex);
    // Copy, change, then publish a new pointer rather than editing in place: a request that
    // already took the old pointer in rulesFor keeps reading an unchanged snapshot.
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

namespace {

// The term's fixed translation for `language`, or for its primary language
// ("pt" for "pt-BR"); null when it has neither.
const std::string* fixedTranslation(const GlossaryTerm& term, std::string_view language)
{
    for (const TermTranslation& t : term.translations)
        if (t.language == language)
            return &t.text;
    // find returns npos when there is no '-', and substr(0, npos) is the whole tag, so "es" is
    // simply looked up twice while "pt-BR" falls back to "pt".
    const std::string_view primary = language.substr(0, language.find('-'));
    for (const TermTranslation& t : term.translations)
        if (t.language == primary)
            return &t.text;
    return nullptr;
}

void addOnce(std::vector<FixedTerm>& terms, std::size_t first, std::string source, const std::string& target)
{
    // Duplicates are only checked from `first`, among the forms of the current term; an equal
    // source belonging to an earlier term is still added.
    for (std::size_t i = first; i < terms.size(); ++i)
        if (terms[i].source == source)
            return;
    terms.push_back({std::move(source), target});
}

} // namespace

SpanRules SpanPolicy::rulesFor(const TranslationRoute& route) const
{
    std::shared_ptr<const Rules> rules;
    {
        std::lock_guard lock(m_mutex);
        // Only the pointer copy is locked; the terms are built outside the lock from a snapshot
        // that a concurrent replace cannot change.
        rules = m_rules;
    }
    SpanRules out;
    out.privateData = rules->privateData;
    for (const GlossaryTerm& term : rules->glossary) {
        if (route.english()) {
            if (term.english.empty())
                out.terms.push_back({term.chinese, term.chinese});
            else if (route.toChinese())
                out.terms.push_back({term.english, term.chinese});
            else
                out.terms.push_back({term.chinese, term.english});
            continue;
        }
        const std::string& asIs = term.english.empty() ? term.chinese : term.english;
        if (!route.toChinese()) {
            const std::string* fixed = fixedTranslation(term, route.language);
            // Away from Chinese the source is always the Chinese term, and the target is the fixed
            // translation when there is one, else the English or the Chinese itself.
            out.terms.push_back({term.chinese, fixed ? *fixed : asIs});
            continue;
        }
        // Toward Chinese: every form the term may go out as to this customer.
        const std::size_t first = out.terms.size();
        // For a line of detected language, every fixed translation is searched for, each mapping
        // back to the Chinese term.
        if (route.language == kAnyLanguage) {
            for (const TermTranslation& t : term.translations)
                addOnce(out.terms, first, t.text, term.chinese);
        } else if (const std::string* fixed = fixedTranslation(term, route.language)) {
            addOnce(out.terms, first, *fixed, term.chinese);
        }
        // The English (or Chinese) form is always searched too; addOnce skips it when a fixed
        // translation has the same text.
        addOnce(out.terms, first, asIs, term.chinese);
    }
    return out;
}

// A null policy is replaced by a default one: private data protected and an empty glossary.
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
    // Spans are searched in UTF-8 because the glossary and span rules are UTF-8.
    const ByteBuffer utf8 = gbkToUtf8(text);
    const std::vector<ProtectedSpan> spans = findProtectedSpans(utf8, m_policy->rulesFor(route));
    // An engine reading XML gets every text escaped, spans or none.
    if (spans.empty() && m_style == PlaceholderStyle::Braces)
        return m_inner->translate(text, route, cancel);

    // With the XML style this also runs when there are no spans, so the text still gets escaped.
    const MaskedText masked = maskSpans(utf8, spans, m_style);
    TranslationResult result = m_inner->translate(utf8ToGbk(masked.text), route, cancel);
    if (!result.ok())
        return result;
    // A nullopt from restoreSpans means a placeholder was lost, doubled, altered or added.
    if (std::optional<std::string> whole = restoreSpans(gbkToUtf8(result.text), masked)) {
        result.text = utf8ToGbk(*whole);
        return result;
    }
    // Counts only: the spans are the very things the log must not hold.
    diag::warning("translate",
        "answer refused: a protected span came back lost, doubled or altered, or a tag of its own ("
            + std::to_string(spans.size()) + " spans)");
    // An empty text with a Damaged failure means no partly restored answer is passed on.
    result.text = GbkText();
    result.failure = TranslationFailure::Damaged;
    return result;
}

} // namespace liaison
