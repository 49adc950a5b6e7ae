#pragma once
// The operator's glossary, "术语表.txt" in the working folder: UTF-8, one
// term a line, "#" comments and blank lines allowed. "中文<TAB>English"
// gives a term a fixed translation both ways; a term alone on its line
// (a brand, a product name) stays as it is in every language.
//
// Plain values; no I/O but loadGlossary. A person edits the file by hand:
// a line that cannot be read is named by its number and left alone.

#include "text/gbk_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace liaison {

struct GlossaryEntry {
    std::string chinese; // or the term kept as it is
    std::string english; // empty: the term stays as it is
    friend bool operator==(const GlossaryEntry&, const GlossaryEntry&) = default;
};

struct Glossary {
    std::vector<GlossaryEntry> entries;
    // 1-based numbers of lines that are not UTF-8, have an empty term or
    // more than two columns, or repeat a term (ignoring case).
    std::vector<int> unreadableLines;
    bool found = false; // false: no file, no terms
};

Glossary parseGlossary(std::string_view bytes);

GbkText glossaryPath();
Glossary loadGlossary(const GbkText& path);

} // namespace liaison
