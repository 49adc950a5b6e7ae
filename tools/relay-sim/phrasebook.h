#pragma once
// The offline demo translator: a small phrasebook of customer-service
// phrases in Chinese, English, Spanish, French, Russian, Japanese, Korean
// and Arabic, any one into any other; anything else comes back marked
// untranslated.

#include "placeholder_mangling.h"

#include <string>

namespace relaysim {

// The language a service's code names, as the phrasebook's column: "zh"
// for "zh-CN", "ZH-HANS" or "zh"; "en" for "EN-US"; "ja" for Baidu's "jp";
// "es" for "spa"… Empty for a code the phrasebook does not know ("auto"
// included).
std::string phrasebookLanguage(const std::string& serviceCode);

// The language of a phrase the phrasebook knows, empty when it knows none.
std::string detectPhraseLanguage(const std::string& text);

// UTF-8 in, UTF-8 out. The languages are service codes of any engine; an
// unknown or "auto" source is taken from the phrase itself. The phrase is
// matched ignoring case, surrounding spaces, a leading ¿ or ¡ and a final
// full stop, question or exclamation mark of any script.
std::string translatePhrase(
    const std::string& text, const std::string& sourceLanguage, const std::string& targetLanguage);

// The old two-way form: from English into Chinese when sourceLanguage is
// "en", from Chinese into English otherwise.
std::string translatePhrase(const std::string& text, const std::string& sourceLanguage);

// The free endpoint's answer shape:
// [[["translated","original",null,null,1]],null,"detected sl"], the
// translation's placeholders mangled as asked.
std::string translationAnswer(const std::string& text, const std::string& sourceLanguage);
std::string translationAnswer(const std::string& text, const std::string& sourceLanguage,
    const std::string& targetLanguage, Mangling mangling = Mangling::None);

} // namespace relaysim
