#pragma once
// What must reach the other side of a translation exactly: emails, links,
// phone numbers, order and tracking numbers, amounts, and the glossary's
// terms. Each is found in the UTF-8 text before it leaves for an engine,
// replaced by a numbered placeholder the engines leave alone, and put back
// into the answer; an answer that lost, doubled or altered a placeholder is
// refused rather than repaired by guessing.
//
// Plain values and pure functions: any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

enum class SpanKind {
    Email,
    Url,
    Phone,
    Number,      // order, tracking and account numbers, codes such as SF1234567890
    Amount,      // a sum with its currency
    Term,        // a glossary term
    Placeholder, // text that already looks like one of our placeholders
};

// A glossary term as the masking uses it: the text to look for in the
// source language and what stands in the answer. A term kept in every
// language has `target == source`.
struct FixedTerm {
    std::string source;
    std::string target;
};

struct SpanRules {
    // Emails, links, phones, numbers and amounts; off, only the glossary's
    // terms and placeholder look-alikes are protected.
    bool privateData = true;
    // Longest first is not required: the finder prefers the longest match.
    std::vector<FixedTerm> terms;
};

// A stretch of the text, in bytes, and what goes back in its place.
struct ProtectedSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    SpanKind kind = SpanKind::Number;
    std::string restored;
};

// The spans of `utf8`, sorted, never overlapping. Malformed UTF-8 is read
// as U+FFFD and never starts or ends a span inside a sequence.
std::vector<ProtectedSpan> findProtectedSpans(std::string_view utf8, const SpanRules& rules);

// How a placeholder is written for one engine.
enum class PlaceholderStyle {
    Braces, // {1}: survives the web engines we use
    XmlTag, // <x id="1"/>: for engines that keep XML tags when asked to
};

struct MaskedText {
    std::string text;                  // what the engine is sent
    std::vector<std::string> restored; // placeholder n (1-based) becomes restored[n - 1]
    PlaceholderStyle style = PlaceholderStyle::Braces;
    bool any() const { return !restored.empty(); }
};

MaskedText maskSpans(std::string_view utf8, const std::vector<ProtectedSpan>& spans, PlaceholderStyle style);

// The answer with every placeholder replaced; nothing when a placeholder is
// missing, doubled, unknown or damaged beyond doubt. Spaces inside a
// placeholder and full-width brackets or digits are read as the engines
// write them; placeholders may come back in any order.
std::optional<std::string> restoreSpans(std::string_view answer, const MaskedText& masked);

// A short English name for the diagnostic log.
const char* describe(SpanKind kind);

} // namespace liaison
