#include "storage/glossary.h"

#include "text/codepage.h"
#include "text/file_ops.h"

#include <algorithm>
#include <map>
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

// The lines of `bytes`, without their LF; a final LF ends the last line
// rather than starting an empty one.
std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        lines.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

// Each malformed byte as U+FFFD; well-formed sequences kept.
std::string lossyUtf8(std::string_view bytes)
{
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length > 0 && i + length <= bytes.size() && isUtf8(bytes.substr(i, length))) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            ++i;
        }
    }
    return out;
}

std::string_view withoutCr(std::string_view line)
{
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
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

GlossaryLoad readGlossaryFile(const GbkText& path)
{
    GlossaryLoad load;
    FileRead read = readRegularFile(nativePath(path), kGlossaryMaxBytes);
    load.refusal = read.refusal;
    load.error = read.error;
    if (!read.ok())
        return load;
    load.glossary = parseGlossary(read.bytes);
    load.glossary.found = true;
    load.bytes = std::move(read.bytes);
    return load;
}

Glossary loadGlossary(const GbkText& path)
{
    return readGlossaryFile(path).glossary;
}

std::string glossaryEditorText(std::string_view bytes)
{
    std::string out;
    for (const std::string_view line : splitLines(bytes)) {
        out += lossyUtf8(withoutCr(line));
        out += '\n';
    }
    return out;
}

ByteBuffer glossaryFileBytes(std::string_view edited, std::string_view original)
{
    const std::vector<std::string_view> lines = splitLines(original);
    std::size_t crlf = 0;
    for (const std::string_view line : lines)
        crlf += line.ends_with('\r') ? 1 : 0;
    const bool useCrlf = crlf * 2 > lines.size();
    // The original lines by how the editor showed them; each is used once.
    std::multimap<std::string, std::string_view> shown;
    for (const std::string_view line : lines)
        shown.emplace(lossyUtf8(withoutCr(line)), line);
    ByteBuffer out;
    for (const std::string_view line : splitLines(edited)) {
        const auto it = shown.find(std::string(line));
        if (it != shown.end()) {
            out.append(it->second);
            shown.erase(it);
        } else {
            out.append(line);
            if (useCrlf)
                out += '\r';
        }
        out += '\n';
    }
    return out;
}

} // namespace liaison
