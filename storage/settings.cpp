#include "storage/settings.h"

#include "text/file_ops.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace liaison {
namespace {

const char kCrLf[] = "\r\n";

GbkText settingsFile()
{
    return GbkText("setting.ini");
}

std::string markerOf(const GbkText& key)
{
    return ":::" + key.bytes() + "---->>";
}

// The marker as a literal pattern, escaped byte by byte: a GBK trail byte may
// be "\", "[" or "(", and bytes >= 0x80 are never special. Only the
// pattern characters are escaped: to Boost, "\<" and "\>" are word edges.
std::string escapedPattern(const std::string& literal)
{
    static const std::string_view special = ".[]{}()\\*+?|^$";
    std::string pattern;
    pattern.reserve(literal.size() * 2);
    for (const char c : literal) {
        if (special.find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Case-insensitive, "." matching every byte, leftmost match: how the file
// has always been read, so files written before stay readable.
std::optional<Span> searchSpan(const std::string& text, const std::string& pattern)
{
    const boost::regex re(
        pattern, boost::regex::perl | boost::regex::icase | boost::regex::mod_s | boost::regex::no_except);
    if (re.status() != 0)
        return std::nullopt;
    boost::smatch match;
    try {
        if (!boost::regex_search(text, match, re))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto& part = match.size() > 1 ? match[1] : match[0];
    const auto begin = static_cast<std::size_t>(part.first - text.begin());
    const auto end = static_cast<std::size_t>(part.second - text.begin());
    return Span{begin, end};
}

// The value of the key's first line: the bytes between its marker and the
// first CR LF after it.
std::optional<Span> findValue(const std::string& text, const GbkText& key)
{
    return searchSpan(text, escapedPattern(markerOf(key)) + "(.*?)\\r\\n");
}

// The first marker of the key, complete line or not.
std::optional<Span> findMarker(const std::string& text, const GbkText& key)
{
    return searchSpan(text, escapedPattern(markerOf(key)));
}

// A file that is there and not empty but reads as nothing cannot be read;
// rewriting it from nothing would throw its lines away.
bool unreadable(const GbkText& file, const std::string& text)
{
    if (!text.empty())
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(nativePath(file), error);
    return !error && size > 0 && readWholeFile(file).empty();
}

} // namespace

GbkText readSetting(const GbkText& file, const GbkText& key)
{
    const GbkText text = readTextFile(file);
    const auto value = findValue(text.bytes(), key);
    if (!value)
        return {};
    return GbkText(std::string_view(text.bytes()).substr(value->begin, value->end - value->begin));
}

void writeSetting(const GbkText& file, const GbkText& key, const GbkText& value)
{
    const GbkText before = readTextFile(file);
    if (unreadable(file, before.bytes()))
        return;

    // A value never spans lines: past a CR LF it could only start a line of
    // some other key, and it would read back cut there anyway.
    std::string newValue = value.bytes();
    newValue.resize(std::min(newValue.size(), newValue.find(kCrLf)));

    std::string text = before.bytes();
    if (const auto current = findValue(text, key)) {
        // Only the first line, the one readSetting reads; duplicates stay.
        text.replace(current->begin, current->end - current->begin, newValue);
    } else if (const auto marker = findMarker(text, key)) {
        // The key's line ends the file without its CR LF: readSetting sees
        // no value there, so complete that line rather than add another
        // one that it would never reach.
        text.replace(marker->end, std::string::npos, newValue + kCrLf);
    } else {
        if (!text.empty() && !text.ends_with(kCrLf))
            text += kCrLf;
        text += markerOf(key) + newValue + kCrLf;
    }

    if (text != before.bytes() || !fileExists(file))
        writeWholeFile(file, text);
}

void restoreSettings(SettingsForm& form)
{
    const GbkText no = boolToText(false);
    const bool original = !textEquals(readSetting(settingsFile(), "翻译"_gbk), no);
    const bool translation = !textEquals(readSetting(settingsFile(), "翻译2"_gbk), no);
    // One mode, always: the radio the operator sees is the mode a send
    // uses. A file that names both or neither (a first start names
    // neither) gets the layout's default, 发送译文.
    const bool sendOriginal = original && !translation;
    form.setSendOriginalSelected(sendOriginal);
    form.setSendTranslationSelected(!sendOriginal);
    form.setAccountText(readSetting(settingsFile(), "账号"_gbk));
}

void saveSettings(SettingsForm& form)
{
    writeSetting(settingsFile(), "翻译"_gbk, boolToText(form.sendOriginalSelected()));
    writeSetting(settingsFile(), "翻译2"_gbk, boolToText(form.sendTranslationSelected()));
    writeSetting(settingsFile(), "账号"_gbk, form.accountText());
}

} // namespace liaison
