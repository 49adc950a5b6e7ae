/*
 * Parses the hand-edited glossary into entries plus the numbers of the lines it could not read,
 * and carries the file to and from a text editor. parseGlossary skips blanks and "#" comments and
 * hands each other line to readEntry, which splits it on tabs and checks every translation with
 * readTranslation. glossaryEditorText gives the editor a UTF-8 view of the bytes.
 * glossaryFileBytes matches the edited lines against that same view of the original, so untouched
 * lines keep their exact bytes.
 */
#include "storage/glossary.h"

#include "storage/language_tag.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace liaison {

namespace {

std::string asciiLower(std::string_view s)
{
    std::string out(s);
    // Only ASCII letters are folded, so duplicate terms are matched ignoring case for Latin
    // letters alone.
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
        // For "a\n\nb" this gives "a", "" and "b". A CR before the LF stays in the line.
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
        // The lead byte fixes the length: 0xE4 gives 3, and a stray continuation byte (0x80..0xBF)
        // gives 0 and is replaced at once. A sequence cut off by the end is replaced one byte at a
        // time.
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
    // Only spaces and CR are trimmed, never tabs, so an empty English column keeps its place
    // between two tabs.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// "es=Pulsera Mi"; English has its own column.
std::optional<GlossaryTranslation> readTranslation(std::string_view field)
{
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view tag = trimmed(field.substr(0, equals));
    const std::string_view text = trimmed(field.substr(equals + 1));
    if (!isLanguageTag(tag) || tag == "en" || text.empty())
        return std::nullopt;
    return GlossaryTranslation{std::string(tag), std::string(text)};
}

// The entry of one line (trimmed, neither blank nor a comment), or nothing
// when the line cannot be read.
std::optional<GlossaryEntry> readEntry(std::string_view line)
{
    if (!isUtf8(line))
        return std::nullopt;
    std::vector<std::string_view> fields;
    // Example: "Term\t\tes=Texto" gives the fields "Term", "" and "es=Texto".
    for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t')) {
        fields.push_back(trimmed(line.substr(0, tab)));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(trimmed(line));
    GlossaryEntry entry;
    entry.chinese = std::string(fields[0]);
    if (entry.chinese.empty())
        return std::nullopt;
    if (fields.size() > 1)
        entry.english = std::string(fields[1]);
    for (std::size_t i = 2; i < fields.size(); ++i) {
        std::optional<GlossaryTranslation> translation = readTranslation(fields[i]);
        // A bad field, or a language given twice, rejects the whole line rather than dropping just
        // that field.
        if (!translation)
            return std::nullopt;
        for (const GlossaryTranslation& known : entry.translations)
            if (known.language == translation->language)
                return std::nullopt;
        entry.translations.push_back(std::move(*translation));
    }
    return entry;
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
        // The count is taken before the skip, so the 1-based numbers run over every line of the
        // file, including blank and comment lines.
        ++number;
        const std::string_view line = trimmed(raw);
        if (line.empty() || line.front() == '#')
            continue;
        std::optional<GlossaryEntry> entry = readEntry(line);
        // The first line with a term wins, and a later line with the same term is reported as
        // unreadable.
        if (!entry || !seen.insert(asciiLower(entry->chinese)).second) {
            out.unreadableLines.push_back(number);
            continue;
        }
        out.entries.push_back(std::move(*entry));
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
    // found is set only when the read succeeded, even for an empty file. On a refusal, the refusal
    // and error are passed on with an empty glossary.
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
    // CR LF is used only when more than half the lines end in CR: 3 of 5 gives 6 > 5, but 2 of 4
    // gives 4 > 4, which is false, so LF.
    const bool useCrlf = crlf * 2 > lines.size();
    // The original lines by how the editor showed them; each is used once.
    std::multimap<std::string, std::string_view> shown;
    for (const std::string_view line : lines)
        shown.emplace(lossyUtf8(withoutCr(line)), line);
    ByteBuffer out;
    for (const std::string_view line : splitLines(edited)) {
        const auto it = shown.find(std::string(line));
        if (it != shown.end()) {
            // The original line goes back with its own CR, if it had one, and with any non-UTF-8
            // bytes intact.
            out.append(it->second);
            shown.erase(it);
        } else {
            out.append(line);
            if (useCrlf)
                out += '\r';
        }
        // Every line ends in LF, including the last, even when the original had no final line
        // break.
        out += '\n';
    }
    return out;
}

} // namespace liaison
