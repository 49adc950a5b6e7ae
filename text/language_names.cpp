#include "text/language_names.h"

#include "text/codepage.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace liaison {

GbkText languageNameInChinese(std::string_view code)
{
    if (code.empty())
        return {};
    const std::string tag(code);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(tag, status);
    if (U_FAILURE(status) || locale.isBogus())
        return GbkText(tag);
    icu::UnicodeString name;
    locale.getDisplayName(icu::Locale("zh"), name);
    std::string utf8;
    name.toUTF8String(utf8);
    // ICU echoes a code it has no name for; so do we, as it came.
    if (utf8.empty())
        return GbkText(tag);
    return utf8ToGbk(utf8);
}

} // namespace liaison
