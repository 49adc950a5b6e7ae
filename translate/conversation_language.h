#pragma once
// The language of one relay account's conversation: what the customer's
// lines are translated from and the operator's replies into. Sticky, so
// that an "ok", a "👍" or an order number never turns a Spanish
// conversation English, and overridable by the operator.
//
// The rule, line by line. The thresholds come from the chat lines of the
// tests (bench/README.md has the figures): CLD2 was sure and wrong there on
// lines of 5 to 12 letters ("grazie mille" as Estonian, "де моя посилка?"
// as Romanian), never from 13 on; from 20 on it was right on all but one
// line, which it called unsure.
//  - a line of fewer than kShortLetters letters (after links, addresses,
//    numbered words and emoji are left out) changes nothing;
//  - an unreliable detection changes nothing, unless a service that was
//    asked to detect names the same language as CLD2's guess (or names one
//    when CLD2 had none): then it counts as one reliable vote, never as a
//    long line;
//  - a reliable detection of another language switches at once from
//    kLongLetters letters on, otherwise when the previous counted line
//    named the same language (two in a row);
//  - a reliable detection of the conversation's own language clears a
//    half-made switch; Chinese never switches (it needs no translation).
// Until one line switches it the conversation is English, as it always was.
// An operator's fixed language wins over all of it until set back to
// automatic; detection goes on underneath.
//
// A plain value: its owner keeps it on one thread.

#include "translate/language_detection.h"
#include "translate/translation_result.h"

#include <string>
#include <string_view>

namespace liaison {

class ConversationLanguage {
public:
    static constexpr int kShortLetters = 13;
    static constexpr int kLongLetters = 20;
    static constexpr const char* kDefault = kEnglish;

    // `detected` as stored ("en" when empty), `fixed` the operator's choice
    // (empty: automatic).
    explicit ConversationLanguage(std::string detected = kDefault, std::string fixed = {});

    // Notes one customer line; `serviceLanguage` is what a translation
    // service detected for it, when it was asked to (empty otherwise).
    // True when language() changed.
    bool observe(const LanguageDetection& line, std::string_view serviceLanguage = {});

    // What requests use: the fixed language when set, else the detected one.
    const std::string& language() const { return m_fixed.empty() ? m_detected : m_fixed; }
    // What automatic detection says, whatever the operator fixed.
    const std::string& detected() const { return m_detected; }
    // Empty: automatic.
    const std::string& fixed() const { return m_fixed; }
    void setFixed(std::string language);

    // The language to translate this one line from: its own when CLD2 is
    // sure of it and it is not short (a Korean line in a conversation still
    // taken as English is translated as Korean); kAnyLanguage when CLD2 is
    // unsure of a line long enough to count and the conversation is not
    // English, so the service detects it; else language(). With a fixed
    // language, always that one. An English conversation never gets
    // kAnyLanguage: its requests stay exactly what they always were.
    //
    // observe() each line once: when this gave kAnyLanguage, after its
    // translation came back, with the service's detectedLanguage; at once
    // otherwise.
    std::string lineLanguage(const LanguageDetection& line) const;

private:
    void vote(const std::string& language, bool mayBeLong, int letters, bool& changed);

    std::string m_detected;
    std::string m_fixed;
    std::string m_pending; // the language of the last counted line, when another
};

} // namespace liaison
