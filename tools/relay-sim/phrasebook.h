#pragma once
// The offline demo translator: a small phrasebook of customer-service
// phrases in both directions; anything else comes back marked untranslated.

#include "placeholder_mangling.h"

#include <string>

namespace relaysim {

// UTF-8 in, UTF-8 out. sourceLanguage is the service's "sl" value
// ("en" or "zh-CN"); the phrase is matched ignoring case, surrounding
// spaces and a final full stop, question or exclamation mark.
std::string translatePhrase(const std::string& text, const std::string& sourceLanguage);

// The service's answer shape: [[["translated","original",null,null,1]],null,"sl"],
// the translation's placeholders mangled as asked.
std::string translationAnswer(
    const std::string& text, const std::string& sourceLanguage, Mangling mangling = Mangling::None);

} // namespace relaysim
