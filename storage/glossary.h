#pragma once
// The operator's glossary, "术语表.txt" in the working folder: UTF-8, one
// term a line, "#" comments and blank lines allowed. "中文<TAB>English"
// gives a term a fixed translation both ways; a term alone on its line
// (a brand, a product name) stays as it is in every language. Fixed
// translations into other languages follow as fields "<TAB>es=Pulsera Mi"
// (a language tag, "=", the text), as in 常用语.txt: a form no file of
// two columns ever holds. The English column stays where it is, empty when
// the term has no English ("Liaison<TAB><TAB>ru=Лиэзон").
//
// Plain values; no I/O but loadGlossary. A person edits the file by hand:
// a line that cannot be read is named by its number and left alone.

#include "text/file_ops.h"
#include "text/gbk_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace liaison {

// A fixed translation into a language other than English.
struct GlossaryTranslation {
    std::string language; // "es", "pt-BR": a tag, never "en"
    std::string text;
    friend bool operator==(const GlossaryTranslation&, const GlossaryTranslation&) = default;
};

struct GlossaryEntry {
    std::string chinese; // or the term kept as it is
    std::string english; // empty: the term stays as it is in English
    // The fixed translations into other languages, in the file's order.
    std::vector<GlossaryTranslation> translations = {};
    friend bool operator==(const GlossaryEntry&, const GlossaryEntry&) = default;
};

struct Glossary {
    std::vector<GlossaryEntry> entries;
    // 1-based numbers of lines that are not UTF-8, have an empty term, a
    // column past the English that is no translation ("es=..." with a
    // language tag other than "en" and a text, each language once), or
    // repeat a term (ignoring case).
    std::vector<int> unreadableLines;
    bool found = false; // false: no file, no terms
};

// A glossary larger than this is refused, unread: a term list is small.
inline constexpr std::size_t kGlossaryMaxBytes = 1024 * 1024;

struct GlossaryLoad {
    Glossary glossary;
    ByteBuffer bytes; // the file as read, for the editor and the next save
    FileRefusal refusal = FileRefusal::None;
    int error = 0;
};

Glossary parseGlossary(std::string_view bytes);

GbkText glossaryPath();
// Reads the file, refusing a FIFO, a device or a folder by that name (never
// blocks) and a file over kGlossaryMaxBytes. Any thread.
GlossaryLoad readGlossaryFile(const GbkText& path);
Glossary loadGlossary(const GbkText& path);

// The file as an editor shows it: UTF-8, line breaks as LF, a malformed
// byte as U+FFFD.
std::string glossaryEditorText(std::string_view bytes);
// What to write for the editor's text `edited` over the file `original`: a
// line the operator left as it was shown goes back as its original bytes
// (a line that is not UTF-8 included), and the file keeps its CR LF.
ByteBuffer glossaryFileBytes(std::string_view edited, std::string_view original);

} // namespace liaison
