/*
 * Converts the translation memory between its pairs and the tab-separated file, and loads and
 * saves that file. formatMemoryFile escapes each text and stamps the last use in UTC.
 * parseMemoryFile does the reverse and rejects the whole file on any bad line. loadMemoryFile
 * reads through readRegularFile and parses the bytes. It renames a file it cannot use, moving it
 * aside, so a later save never replaces it with an empty memory.
 */
#include "storage/memory_file.h"

#include "text/codepage.h"
#include "text/file_ops.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <sys/stat.h>

namespace liaison {

namespace {

void appendEscaped(ByteBuffer& out, const std::string& text)
{
    for (const char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
        }
    }
}

// This reader is stricter than the customer-language reader: a lone trailing backslash, or an
// unknown escape such as "\x", makes the field unreadable, and with it the whole file.
std::optional<std::string> unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out.push_back(field[i]);
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case 't': out.push_back('\t'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

enum class Zone { Utc, Local };

std::string formatSeconds(std::int64_t seconds, const char* format, Zone zone)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (zone == Zone::Utc)
        gmtime_r(&t, &tm);
    else
        localtime_r(&t, &tm);
    char buffer[32];
    // 32 bytes fit both formats used here: 20 characters for the ISO time and 15 for the name
    // stamp.
    std::strftime(buffer, sizeof buffer, format, &tm);
    return buffer;
}

std::string isoTime(std::int64_t seconds)
{
    return formatSeconds(seconds, "%Y-%m-%dT%H:%M:%SZ", Zone::Utc);
}

std::optional<std::int64_t> parseIsoTime(std::string_view text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char z = 0;
    int consumed = 0;
    const std::string copy(text);
    // %n records how far the scan got, so any text after the "Z" fails the length test.
    if (std::sscanf(
            copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour, &minute, &second, &z, &consumed)
            != 7
        || z != 'Z' || static_cast<std::size_t>(consumed) != copy.size())
        return std::nullopt;
    // A second of 60 is let through for a leap second. timegm then reads the fields as UTC,
    // whatever the local zone.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&tm));
}

std::string stampForName(std::int64_t seconds)
{
    return formatSeconds(seconds, "%Y%m%d-%H%M%S", Zone::Local);
}

} // namespace

std::string memoryFileNameFor(std::string_view language)
{
    // For example, "es" gives the "翻译记忆.es.txt" name, while "", "en" or "../x" give
    // kMemoryFileName.
    const bool plain = !language.empty() && language.size() <= 16
        && language.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-")
            == std::string_view::npos;
    if (!plain || language == "en")
        return kMemoryFileName;
    return "翻译记忆." + std::string(language) + ".txt";
}

ByteBuffer formatMemoryFile(const std::vector<MemoryPair>& pairs)
{
    ByteBuffer out;
    out.reserve(pairs.size() * 80);
    for (const MemoryPair& pair : pairs) {
        appendEscaped(out, pair.chinese);
        out.push_back('\t');
        appendEscaped(out, pair.english);
        out.push_back('\t');
        out += isoTime(pair.lastUsed);
        out.push_back('\n');
    }
    return out;
}

std::optional<std::vector<MemoryPair>> parseMemoryFile(const ByteBuffer& data)
{
    // Files over INT32_MAX bytes, or that are not UTF-8 anywhere, are refused whole before any
    // line is split.
    if (data.size() > static_cast<std::size_t>(INT32_MAX) || !isUtf8(data))
        return std::nullopt;
    std::string_view rest(data);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    std::vector<MemoryPair> pairs;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1); // edited on Windows
        if (line.empty())
            continue;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        // A line must have exactly three fields, so a line with one tab or with three tabs rejects
        // the file.
        if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos)
            return std::nullopt;
        auto chinese = unescape(line.substr(0, tab1));
        auto english = unescape(line.substr(tab1 + 1, tab2 - tab1 - 1));
        const auto lastUsed = parseIsoTime(line.substr(tab2 + 1));
        // An empty Chinese or English text makes the file as unreadable as a malformed field does.
        if (!chinese || !english || !lastUsed || chinese->empty() || english->empty())
            return std::nullopt;
        pairs.push_back(MemoryPair{std::move(*chinese), std::move(*english), *lastUsed});
    }
    return pairs;
}

MemoryFileLoad loadMemoryFile(const std::string& path, std::int64_t now)
{
    MemoryFileLoad load;
    FileRead read = readRegularFile(path);
    if (read.refusal == FileRefusal::Missing)
        return load;
    if (read.refusal == FileRefusal::NotRegular) {
        load.notRegular = true;
        return load;
    }
    std::optional<std::vector<MemoryPair>> pairs;
    // A read error other than a missing or non-regular file also ends with the file set aside,
    // just like a parse failure.
    if (read.ok())
        pairs = parseMemoryFile(read.bytes);
    if (pairs) {
        load.pairs = std::move(*pairs);
        return load;
    }
    // Kept for a person to look at; never overwritten by an empty memory.
    const std::string aside = path + ".unreadable-" + stampForName(now);
    if (std::rename(path.c_str(), aside.c_str()) == 0)
        load.setAsideAs = aside;
    else
        load.setAsideFailed = true;
    return load;
}

bool saveMemoryFile(const std::string& path, const ByteBuffer& data)
{
    // The UTF-8 name is converted to GbkText for writePrivateFile, which does the atomic,
    // owner-only write.
    return writePrivateFile(utf8ToGbk(path), data);
}

} // namespace liaison
