#pragma once
// The form in which two texts that a person would call the same sentence
// compare equal: trimmed, each run of white space one space, full-width
// letters, digits and punctuation (U+FF01-U+FF5E) as their ASCII forms, the
// ideographic space (U+3000) as a space, ASCII letters in lower case. "，"
// is the full-width comma and folds to ","; "。" has no ASCII form and stays
// itself. Pure functions, any thread.

#include "text/gbk_text.h"

#include <string>

namespace liaison {

// The folded form of a text, in its own code page. It walks the text unit
// by unit (a trail byte is never taken for ASCII; a four-byte character is
// two units that fold to themselves), and knows the GBK
// codes of the full-width forms from ICU's own table, so it folds exactly
// what a fold of the Unicode text would. Asked at every key typed into the
// input, hence no conversion of the whole text.
std::string foldForMatch(const GbkText& text);
// The same into `out`, reusing its storage: no allocation once it is large
// enough.
void foldForMatch(const GbkText& text, std::string& out);

} // namespace liaison
