#pragma once
// The language tags the operator's files write before a translation
// ("es=Hola" in 常用语.txt and 术语表.txt). Pure functions, any thread.

#include <string_view>

namespace liaison {

// Two or three lower-case letters, then optionally "-" and a script or
// region of two to eight letters or digits ("es", "pt-BR", "zh-Hant").
bool isLanguageTag(std::string_view tag);

} // namespace liaison
