#pragma once
// The text form in which the gsettings command reads and prints values
// (GVariant text): strings and lists of strings, the two kinds a custom
// keyboard shortcut needs. Pure; UTF-8 in and out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

// 'text' or "text" with backslash escapes; nullopt when it is not one
// string (trailing spaces and a line end are allowed).
std::optional<std::string> parseGVariantString(std::string_view text);
// ['a', 'b'], [] or @as []; nullopt when it is not a list of strings.
std::optional<std::vector<std::string>> parseGVariantStringList(std::string_view text);

// A value the command takes back unchanged, whatever quotes or
// backslashes it holds.
std::string gvariantString(std::string_view value);
std::string gvariantStringList(const std::vector<std::string>& values);

} // namespace liaison
