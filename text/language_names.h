#pragma once
// What a language is called in Chinese ("西班牙语", "葡萄牙语（巴西）"),
// from ICU's locale display names: the program keeps no table of names.
// Any thread.

#include "text/gbk_text.h"

#include <string_view>

namespace liaison {

// The Chinese name of a language code ("es", "pt-BR", "zh-TW"); the code
// itself when ICU knows no name for it, empty for an empty code.
GbkText languageNameInChinese(std::string_view code);

} // namespace liaison
