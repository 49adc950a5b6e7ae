#include "storage/glossary.h"

#include "text/codepage.h"
#include "text/file_ops.h"

#include <algorithm>
#include <set>

namespace liaison {

namespace {

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

Glossary parseGlossary(std::string_view bytes)
{
    Glossary out;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3); // an editor's byte-order mark
    std::set<std::string> seen;
    int number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view raw = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++number;
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t tab = line.find('\t');
        const std::string_view term = trimmed(line.substr(0, tab));
        const std::string_view english
            = tab == std::string_view::npos ? std::string_view() : trimmed(line.substr(tab + 1));
        const bool readable = isUtf8(line) && !term.empty() && english.find('\t') == std::string_view::npos
            && seen.insert(asciiLower(term)).second;
        if (!readable) {
            out.unreadableLines.push_back(number);
            continue;
        }
        out.entries.push_back({std::string(term), std::string(english)});
    }
    return out;
}

GbkText glossaryPath()
{
    return "术语表.txt"_gbk;
}

Glossary loadGlossary(const GbkText& path)
{
    if (!fileExists(path))
        return {};
    Glossary glossary = parseGlossary(readWholeFile(path));
    glossary.found = true;
    return glossary;
}

} // namespace liaison
