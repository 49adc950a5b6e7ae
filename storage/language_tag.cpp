/*
 * Checks the shape of a language tag with ASCII tests alone, with no table of known languages.
 */
#include "storage/language_tag.h"

#include <algorithm>

namespace liaison {

namespace {

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool isLanguageTag(std::string_view tag)
{
    const std::size_t dash = tag.find('-');
    const std::string_view language = tag.substr(0, dash);
    if (language.size() < 2 || language.size() > 3
        || !std::all_of(language.begin(), language.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    if (dash == std::string_view::npos)
        return true;
    // Only one subtag is allowed: for "zh-Hant-TW" the rest is "Hant-TW", which holds a dash and
    // fails.
    const std::string_view rest = tag.substr(dash + 1);
    return rest.size() >= 2 && rest.size() <= 8
        && std::all_of(rest.begin(), rest.end(), [](char c) { return isAsciiAlpha(c) || (c >= '0' && c <= '9'); });
}

} // namespace liaison
