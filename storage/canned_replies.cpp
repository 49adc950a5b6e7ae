#include "storage/canned_replies.h"

#include "storage/language_tag.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

namespace liaison {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Whether the file is UTF-8 with some stray lines: at least as many of its
// lines past ASCII are plainly UTF-8 as are not UTF-8. Plainly: valid, with
// three- or four-byte characters alone (Chinese is three bytes). A GBK line
// can be valid UTF-8 by chance ("谢谢" in GBK is two Cyrillic letters), but
// then almost always with two-byte characters; such a line tells nothing.
bool mostlyUtf8(std::string_view bytes)
{
    std::size_t plain = 0;
    std::size_t invalid = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        bool wide = false;
        bool twoByte = false;
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            wide = wide || byte >= 0x80;
            twoByte = twoByte || (byte >= 0xC2 && byte <= 0xDF);
        }
        if (!wide)
            continue;
        if (!isUtf8(line))
            ++invalid;
        else if (!twoByte)
            ++plain;
    }
    return plain > 0 && plain >= invalid;
}

// FNV-1a: the same on every run, enough to tell our own write from any other.
std::string digestOf(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text) + " " + std::to_string(bytes.size()) + "\n";
}

// Beside the file: the digest of what this program wrote there last.
GbkText writtenRecordOf(const GbkText& path)
{
    const std::string native = nativePath(path);
    const std::size_t slash = native.rfind('/');
    const std::string record = slash == std::string::npos
        ? "." + native + ".written"
        : native.substr(0, slash + 1) + "." + native.substr(slash + 1) + ".written";
    return utf8ToGbk(record);
}

// "es=Hola"; English has its own column, so "en=" is no translation.
std::optional<CannedTranslation> readTranslation(std::string_view field)
{
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    const std::string_view tag = field.substr(0, equals);
    const std::string_view text = field.substr(equals + 1);
    if (!isLanguageTag(tag) || tag == "en" || text.empty() || trimmed(text) != text)
        return std::nullopt;
    return CannedTranslation{std::string(tag), std::string(text)};
}

// The reply of one line, or nothing when the line is not one.
std::optional<CannedReply> readReply(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos)
        return std::nullopt;
    CannedReply reply;
    reply.code = std::string(trimmed(line.substr(0, tab)));
    std::string_view rest = line.substr(tab + 1);
    const std::size_t second = rest.find('\t');
    reply.chinese = std::string(trimmed(rest.substr(0, second)));
    if (second != std::string_view::npos) {
        std::string_view english = rest.substr(second + 1);
        const std::size_t third = english.find('\t');
        std::string_view more = third == std::string_view::npos ? std::string_view() : english.substr(third + 1);
        english = english.substr(0, third);
        reply.english = std::string(trimmed(english));
        while (third != std::string_view::npos) {
            const std::size_t next = more.find('\t');
            const std::string_view field = more.substr(0, next);
            std::optional<CannedTranslation> translation = readTranslation(field);
            const bool repeated = translation && approvedText(reply, translation->language);
            if (translation && !repeated)
                reply.translations.push_back(std::move(*translation));
            else
                reply.otherFields.emplace_back(field);
            if (next == std::string_view::npos)
                break;
            more.remove_prefix(next + 1);
        }
    }
    if (reply.code.empty() || reply.chinese.empty())
        return std::nullopt;
    return reply;
}

std::string formatReply(const CannedReply& reply)
{
    std::string line = reply.code + '\t' + reply.chinese;
    if (!reply.english.empty() || !reply.translations.empty() || !reply.otherFields.empty())
        line += '\t' + reply.english;
    for (const CannedTranslation& translation : reply.translations)
        line += '\t' + translation.language + '=' + translation.text;
    for (const std::string& field : reply.otherFields)
        line += '\t' + field;
    return line;
}

} // namespace

std::string cannedReplyProblem(const CannedReply& reply)
{
    if (reply.code.empty())
        return "代码不能为空";
    for (const char c : reply.code)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return "代码只能由字母和数字组成";
    if (reply.chinese.empty())
        return "中文不能为空";
    // A line break would end the line in the file, a tab the field.
    std::vector<const std::string*> texts{&reply.chinese, &reply.english};
    for (const CannedTranslation& translation : reply.translations)
        texts.push_back(&translation.text);
    for (const std::string* text : texts)
        if (text->find_first_of("\r\n\t") != std::string::npos)
            return "文字不能含有换行或制表符";
    for (const std::string* text : texts)
        if (trimmed(*text) != *text)
            return "文字首尾不能有空格";
    return {};
}

const std::string* approvedText(const CannedReply& reply, std::string_view language)
{
    if (language == "en")
        return reply.english.empty() ? nullptr : &reply.english;
    for (const CannedTranslation& translation : reply.translations)
        if (translation.language == language)
            return translation.text.empty() ? nullptr : &translation.text;
    return nullptr;
}

void setApprovedText(CannedReply& reply, std::string_view language, std::string text)
{
    if (language == "en") {
        reply.english = std::move(text);
        return;
    }
    auto& list = reply.translations;
    const auto it
        = std::find_if(list.begin(), list.end(), [&](const CannedTranslation& t) { return t.language == language; });
    if (text.empty()) {
        if (it != list.end())
            list.erase(it);
    } else if (it != list.end()) {
        it->text = std::move(text);
    } else {
        list.push_back({std::string(language), std::move(text)});
    }
}

std::string cannedCodeKey(std::string_view code)
{
    std::string key(code);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool sameCannedCode(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && cannedCodeKey(a) == cannedCodeKey(b);
}

std::string freeCannedCode(const std::vector<CannedReply>& replies)
{
    std::unordered_set<std::string> taken;
    for (const CannedReply& reply : replies)
        taken.insert(cannedCodeKey(reply.code));
    for (std::size_t n = 1;; ++n) {
        std::string code = "m" + std::to_string(n);
        if (!taken.contains(code))
            return code;
    }
}

CannedReplyFile CannedReplyFile::parse(std::string_view bytes)
{
    CannedReplyFile file;
    std::string converted;
    std::string_view text = bytes;
    if (!isUtf8(bytes) && !mostlyUtf8(bytes)) {
        // Operators bring files from Windows, written in the ANSI code page.
        // A 0x00 would end a GbkText: such bytes are no text anyway.
        file.m_readAsGbk = true;
        std::string withoutNul(bytes);
        std::replace(withoutNul.begin(), withoutNul.end(), '\0', '?');
        converted = gbkToUtf8(GbkText(std::move(withoutNul)));
        text = converted;
    }
    file.m_finalLineBreak = text.empty() || text.back() == '\n';
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);

    const std::size_t expected = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    file.m_lines.reserve(expected);
    file.m_replies.reserve(expected);
    file.m_replyRaw.reserve(expected);
    std::unordered_set<std::string> codes;
    codes.reserve(expected);
    std::size_t start = 0;
    int number = 0;
    while (!text.empty() && start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view raw = text.substr(start, end - start);
        ++number;
        if (number == 1 && !raw.empty() && raw.back() == '\r')
            file.m_lineEnd = "\r\n";
        std::string_view content = raw;
        if (number == 1 && content.substr(0, kBom.size()) == kBom)
            content.remove_prefix(kBom.size());
        const std::string_view bare = trimmed(content);
        bool isReply = false;
        if (!file.m_readAsGbk && !isUtf8(raw)) {
            // A UTF-8 file with a line that is not: the line stays as it is,
            // byte for byte, rather than the whole file being read as GBK.
            file.m_unreadable.push_back(number);
        } else if (!bare.empty() && bare.front() != '#') {
            std::optional<CannedReply> reply = readReply(content);
            if (reply && codes.insert(cannedCodeKey(reply->code)).second) {
                isReply = true;
                file.m_replies.push_back(std::move(*reply));
                file.m_replyRaw.emplace_back(raw);
            } else {
                file.m_unreadable.push_back(number);
            }
        }
        // A reply line's bytes are kept once, beside the reply read from it.
        file.m_lines.push_back(Line{isReply ? std::string() : std::string(raw), isReply});
        start = end + 1;
    }
    file.m_read = file.m_replies;
    return file;
}

void CannedReplyFile::setReplies(std::vector<CannedReply> replies)
{
    std::size_t next = 0;
    std::vector<Line> lines;
    for (Line& line : m_lines) {
        if (!line.reply) {
            lines.push_back(std::move(line));
        } else if (next < replies.size()) {
            ++next;
            lines.push_back(Line{{}, true});
        }
    }
    for (; next < replies.size(); ++next)
        lines.push_back(Line{{}, true});
    m_lines = std::move(lines);
    m_replies = std::move(replies);
}

ByteBuffer CannedReplyFile::serialize() const
{
    std::unordered_map<std::string, std::size_t> readAt; // by code, which is unique
    readAt.reserve(m_read.size());
    for (std::size_t i = 0; i < m_read.size(); ++i)
        readAt.emplace(cannedCodeKey(m_read[i].code), i);
    ByteBuffer out;
    std::size_t next = 0;
    bool first = true;
    for (const Line& line : m_lines) {
        if (!first)
            out += '\n'; // a CR of a CR LF file is part of each line
        if (!line.reply) {
            out += line.raw;
        } else {
            // A reply as it was read keeps its own bytes (spacing, CR, BOM).
            const CannedReply& reply = m_replies[next++];
            const auto read = readAt.find(cannedCodeKey(reply.code));
            if (read != readAt.end() && m_read[read->second] == reply)
                out += m_replyRaw[read->second];
            else
                out += formatReply(reply) + (m_lineEnd == "\r\n" ? "\r" : "");
        }
        first = false;
    }
    if (!m_lines.empty() && m_finalLineBreak)
        out += '\n';
    return out;
}

GbkText cannedRepliesPath()
{
    return "常用语.txt"_gbk;
}

CannedLoad loadCannedReplies(const GbkText& path)
{
    CannedLoad load;
    FileRead read = readRegularFile(nativePath(path), kCannedRepliesMaxBytes);
    load.found = read.refusal != FileRefusal::Missing;
    load.refusal = read.refusal == FileRefusal::Missing ? FileRefusal::None : read.refusal;
    load.error = read.error;
    if (read.ok()) {
        load.file = CannedReplyFile::parse(read.bytes);
        load.bytes = std::move(read.bytes);
    }
    return load;
}

GbkText cannedBackupPath(const GbkText& path)
{
    return path + GbkText(".bak");
}

CannedSave saveCannedReplies(const GbkText& path, const CannedReplyFile& file, const ByteBuffer* onDisk)
{
    CannedSave save;
    const ByteBuffer bytes = file.serialize();
    const GbkText record = writtenRecordOf(path);
    if (onDisk && !onDisk->empty() && readWholeFile(record) != digestOf(*onDisk)) {
        // Written by someone else (a person, another program, an older
        // copy of the file): kept as it was before the first rewrite.
        if (!writeWholeFile(cannedBackupPath(path), *onDisk))
            return save; // no backup, no rewrite
        save.backup = cannedBackupPath(path);
    }
    if (!writeWholeFile(path, bytes))
        return save;
    save.ok = true;
    // Only a hint: without it the next rewrite makes a backup again.
    writeWholeFile(record, digestOf(bytes));
    return save;
}

} // namespace liaison
