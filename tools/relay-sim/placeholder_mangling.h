#pragma once
// How the demo translators can mistreat the placeholders a client puts in
// place of the text it keeps from them ("{1}", or "<x id=\"1\"/>" for the
// DeepL shape): what real services were seen to do to such marks. Applied
// to an answer's text only; a text without placeholders is never changed.

#include <optional>
#include <string>

namespace relaysim {

enum class Mangling {
    None,
    Reorder,   // the first and the last placeholder change places
    Spaces,    // spaces inside: "{ 1 }", "<x id = \"1\" />"
    FullWidth, // "｛１｝", "＜x id=\"1\"/＞"
    Letters,   // translated: "{一}", "<X ID=\"1\"/>"
    Drop,      // the last placeholder is gone
    Double,    // the first placeholder comes twice
};

std::string mangle(const std::string& text, Mangling mangling);

// "none", "reorder", "spaces", "full-width", "letters", "drop", "double".
std::optional<Mangling> manglingByName(const std::string& name);

} // namespace relaysim
