/*
 * Folds a text for matching in one pass over its bytes, with no conversion of the whole text to
 * Unicode. A table, built once from ICU conversions, maps the two-byte code of each full-width
 * form to its ASCII character. The walk looks two-byte units up in that table, lower-cases ASCII
 * letters and squeezes white space as it writes into the output buffer.
 */
#include "text/text_fold.h"

#include "text/codepage.h"

#include <array>
#include <memory>

namespace liaison {

namespace {

// For each two-byte GBK code, the ASCII character it folds to; 0 for none.
// The lead bytes that have any are marked, so the common characters never
// touch the large table.
struct WideForms {
    std::array<bool, 0x100> lead{};
    // Indexed by lead << 8 | trail, so each possible two-byte code has its own slot.
    std::array<char, 0x10000> narrow{};
};

std::unique_ptr<WideForms> makeWideForms()
{
    auto forms = std::make_unique<WideForms>();
    const auto add = [&](char16_t wide, char narrow) {
        const GbkText code = utf16ToGbk(std::u16string_view(&wide, 1));
        // Only forms that the conversion gives as exactly two bytes are recorded; any other result
        // leaves the table unchanged.
        if (code.size() == 2) {
            const auto lead = static_cast<unsigned char>(code.bytes()[0]);
            const auto trail = static_cast<unsigned char>(code.bytes()[1]);
            forms->lead[lead] = true;
            forms->narrow[(lead << 8) | trail] = narrow;
        }
    };
    // Each form lies 0xFEE0 above its ASCII character: U+FF0C, the full-width comma, gives 0x2C
    // ','; the range ends at U+FF5E, which gives '~'.
    for (char16_t c = 0xFF01; c <= 0xFF5E; ++c)
        add(c, static_cast<char>(c - 0xFEE0));
    add(u'\u3000', ' ');
    return forms;
}

const WideForms& wideForms()
{
    // Built on first use; a function-local static is initialised once, even when threads call at
    // the same time.
    static const std::unique_ptr<WideForms> forms = makeWideForms();
    return *forms;
}

} // namespace

std::string foldForMatch(const GbkText& text)
{
    std::string out;
    foldForMatch(text, out);
    return out;
}

void foldForMatch(const GbkText& text, std::string& out)
{
    const WideForms& forms = wideForms();
    const auto* s = reinterpret_cast<const unsigned char*>(text.bytes().data());
    const std::size_t n = text.size();
    // Folding never lengthens a text: write in place, cut at the end.
    out.resize(n);
    char* const begin = out.data();
    char* o = begin;
    bool pendingSpace = false;
    const auto put = [&](unsigned char c) {
        // White space only marks a space as owed, and only after something has been written.
        // Leading white space is dropped, a run becomes one space, and trailing white space is
        // never written.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            pendingSpace = o != begin;
            return;
        }
        if (pendingSpace) {
            *o++ = ' ';
            pendingSpace = false;
        }
        *o++ = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    for (std::size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        // ASCII, 0x80, 0xFF and a lead byte with no byte after it are each a single unit.
        if (lead < 0x81 || lead == 0xFF || i + 1 == n) {
            put(lead);
            ++i;
            continue;
        }
        const unsigned char trail = s[i + 1];
        const char narrow = forms.lead[lead] ? forms.narrow[(lead << 8) | trail] : 0;
        i += 2;
        if (narrow) {
            put(static_cast<unsigned char>(narrow));
            continue;
        }
        // A two-byte unit that does not fold also writes an owed space first, as put does.
        if (pendingSpace) {
            *o++ = ' ';
            pendingSpace = false;
        }
        o[0] = static_cast<char>(lead);
        o[1] = static_cast<char>(trail);
        o += 2;
    }
    out.resize(static_cast<std::size_t>(o - begin));
}

} // namespace liaison
