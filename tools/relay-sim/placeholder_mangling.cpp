/*
 * Rewrites the placeholders in a translated text to imitate how services damage them. marksOf
 * finds every brace or tag placeholder with its byte position. mangle then either moves, drops or
 * copies whole marks, or rebuilds each mark through rewritten in the chosen style. manglingByName
 * turns a control-request name into a mode.
 */
#include "placeholder_mangling.h"

#include <map>
#include <regex>
#include <vector>

namespace relaysim {

namespace {

// One placeholder found in the text: its byte offset and length, its digits, and whether it is the
// tag form rather than braces.
struct Mark {
    std::size_t at = 0;
    std::size_t length = 0;
    std::string number;
    bool tag = false;
};

std::vector<Mark> marksOf(const std::string& text)
{
    static const std::regex pattern("\\{(\\d+)\\}|<x id=\"(\\d+)\"/>");
    std::vector<Mark> marks;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        // Only one alternative can match, so group 2 matching means the tag form; otherwise group
        // 1 holds the digits.
        const bool tag = m[2].matched;
        marks.push_back({static_cast<std::size_t>(m.position(0)), static_cast<std::size_t>(m.length(0)),
            tag ? m[2].str() : m[1].str(), tag});
    }
    return marks;
}

std::string fullWidthDigits(const std::string& digits)
{
    std::string out;
    // Each digit becomes three UTF-8 bytes whose last is 0x90 plus the digit, so "12" grows to six
    // bytes.
    for (const char d : digits)
        out += std::string("\xEF\xBC") + static_cast<char>(0x90 + (d - '0')); // U+FF10..U+FF19
    return out;
}

std::string chineseDigits(const std::string& digits)
{
    static const char* const names[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    std::string out;
    // Works digit by digit, not as a number: "12" becomes "一二".
    for (const char d : digits)
        out += names[d - '0'];
    return out;
}

std::string rewritten(const Mark& mark, Mangling mangling)
{
    const std::string& n = mark.number;
    switch (mangling) {
    case Mangling::Spaces: return mark.tag ? "<x id = \"" + n + "\" />" : "{ " + n + " }";
    case Mangling::FullWidth:
        return mark.tag ? "\xEF\xBC\x9Cx id=\"" + n + "\"/\xEF\xBC\x9E"
                        : "\xEF\xBD\x9B" + fullWidthDigits(n) + "\xEF\xBD\x9D";
    case Mangling::Letters: return mark.tag ? "<X ID=\"" + n + "\"/>" : "{" + chineseDigits(n) + "}";
    default: return mark.tag ? "<x id=\"" + n + "\"/>" : "{" + n + "}";
    }
}

} // namespace

std::string mangle(const std::string& text, Mangling mangling)
{
    const std::vector<Mark> marks = marksOf(text);
    if (marks.empty() || mangling == Mangling::None)
        return text;
    std::string out = text;
    switch (mangling) {
    case Mangling::Reorder: {
        if (marks.size() < 2)
            return text;
        const Mark& first = marks.front();
        const Mark& last = marks.back();
        const std::string a = text.substr(first.at, first.length);
        const std::string b = text.substr(last.at, last.length);
        // The last mark is replaced before the first so first.at still points at the right place
        // when lengths differ: "{1} a {22}" becomes "{22} a {1}".
        out.replace(last.at, last.length, a);
        out.replace(first.at, first.length, b);
        return out;
    }
    // Only the last mark goes, with nothing around it: "{1} and {2}" becomes "{1} and ".
    case Mangling::Drop: out.erase(marks.back().at, marks.back().length); return out;
    case Mangling::Double: {
        const Mark& first = marks.front();
        // The copy is inserted right after the first mark, separated by a space: "{1} x" becomes
        // "{1} {1} x".
        out.insert(first.at + first.length, " " + text.substr(first.at, first.length));
        return out;
    }
    default:
        // From the end, so the earlier positions still hold.
        for (auto it = marks.rbegin(); it != marks.rend(); ++it)
            out.replace(it->at, it->length, rewritten(*it, mangling));
        return out;
    }
}

std::optional<Mangling> manglingByName(const std::string& name)
{
    static const std::map<std::string, Mangling> names{
        {"none", Mangling::None},
        {"reorder", Mangling::Reorder},
        {"spaces", Mangling::Spaces},
        {"full-width", Mangling::FullWidth},
        {"letters", Mangling::Letters},
        {"drop", Mangling::Drop},
        {"double", Mangling::Double},
    };
    const auto it = names.find(name);
    // Names must match exactly, case included; any other name gives no value.
    return it == names.end() ? std::nullopt : std::optional<Mangling>(it->second);
}

} // namespace relaysim
