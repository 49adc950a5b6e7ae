/*
 * Applies the header's sticky rule: observe drops short lines and unreliable ones the service did
 * not confirm, then passes the rest to vote. vote confirms the current language, arms a switch
 * through m_pending or makes the switch. lineLanguage reuses the same thresholds to pick each
 * line's request language.
 */
#include "translate/conversation_language.h"

namespace liaison {

ConversationLanguage::ConversationLanguage(std::string detected, std::string fixed)
    : m_detected(detected.empty() ? std::string(kDefault) : std::move(detected))
    , m_fixed(std::move(fixed))
{
}

void ConversationLanguage::setFixed(std::string language)
{
    m_fixed = std::move(language);
}

bool ConversationLanguage::observe(const LanguageDetection& line, std::string_view serviceLanguage)
{
    bool changed = false;
    if (line.letters < kShortLetters)
        return false;
    if (line.reliable) {
        vote(line.language, true, line.letters, changed);
    } else if (!serviceLanguage.empty() && (line.language.empty() || line.language == serviceLanguage)) {
        vote(std::string(serviceLanguage), false, line.letters, changed);
    }
    return changed;
}

void ConversationLanguage::vote(const std::string& language, bool mayBeLong, int letters, bool& changed)
{
    if (language.empty() || language == "zh")
        return;
    if (language == m_detected) {
        m_pending.clear();
        return;
    }
    // A reliable 25-letter "es" switches at once. A 15-letter "es" only sets m_pending, and a
    // second one switches. changed compares language(), so while a fixed language is set a switch
    // reports false.
    if ((mayBeLong && letters >= kLongLetters) || language == m_pending) {
        const std::string before = this->language();
        m_detected = language;
        m_pending.clear();
        changed = this->language() != before;
        return;
    }
    m_pending = language;
}

std::string ConversationLanguage::lineLanguage(const LanguageDetection& line) const
{
    if (!m_fixed.empty())
        return m_fixed;
    if (line.letters >= kShortLetters && line.language != "zh") {
        if (line.reliable)
            return line.language;
        if (m_detected != kEnglish)
            return kAnyLanguage;
    }
    return m_detected;
}

} // namespace liaison
