#pragma once
// The form in which two texts that a person would call the same sentence
// compare equal: trimmed, each run of white space one space, full-width
// letters, digits and punctuation (U+FF01-U+FF5E) as their ASCII forms, the
// ideographic space as a space, ASCII letters in lower case. "，" is the
// full-width comma and folds to ","; "。" has no ASCII form and stays
// itself. Pure functions, any thread.

#include "text/gbk_text.h"

#include <string>
#include <string_view>

namespace liaison {

// The folded UTF-8 form of UTF-8 text; malformed bytes fold to U+FFFD.
std::string foldForMatch(std::string_view utf8);
// The same for a GBK text, through its UTF-8 form.
std::string foldForMatch(const GbkText& text);

} // namespace liaison
