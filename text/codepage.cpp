#include "text/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

namespace liaison {

namespace {

// Opening an ICU converter costs far more than converting a line, so each
// thread keeps its own pair (converters are not thread-safe).
class Converters {
public:
    Converters()
    {
        UErrorCode e = U_ZERO_ERROR;
        // "windows-936" is an ambiguous alias (a warning, not a failure).
        m_gbk = ucnv_open("windows-936", &e);
        if (U_FAILURE(e))
            m_gbk = nullptr;
        if (m_gbk) {
            e = U_ZERO_ERROR;
            ucnv_setSubstChars(m_gbk, "?", 1, &e);
        }
        e = U_ZERO_ERROR;
        m_utf8 = ucnv_open("UTF-8", &e);
        if (U_FAILURE(e))
            m_utf8 = nullptr;
    }
    ~Converters()
    {
        if (m_gbk)
            ucnv_close(m_gbk);
        if (m_utf8)
            ucnv_close(m_utf8);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    UConverter* gbk() const { return m_gbk; }
    UConverter* utf8() const { return m_utf8; }

private:
    UConverter* m_gbk = nullptr;
    UConverter* m_utf8 = nullptr;
};

Converters& converters()
{
    thread_local Converters cache;
    return cache;
}

// Converts all of `src` from one code page to the other through ICU's
// UTF-16 pivot. Unmappable and malformed input is substituted by the
// converters' callbacks (their defaults: U+FFFD into Unicode, "?" out of
// it). False when ICU reports a failure.
bool convertAll(UConverter* to, UConverter* from, std::string_view src, std::size_t sizeGuess, std::string& out)
{
    if (!to || !from)
        return false;
    ucnv_resetToUnicode(from);
    ucnv_resetFromUnicode(to);
    std::array<UChar, 1024> pivot;
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    const char* source = src.data();
    const char* sourceLimit = src.data() + src.size();
    out.resize(sizeGuess + 16);
    std::size_t written = 0;
    bool first = true;
    for (;;) {
        char* target = out.data() + written;
        UErrorCode e = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, sourceLimit, pivot.data(), &pivotSource,
            &pivotTarget, pivot.data() + pivot.size(), first, true, &e);
        first = false;
        written = static_cast<std::size_t>(target - out.data());
        if (e == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() * 2);
            continue;
        }
        if (U_FAILURE(e))
            return false;
        break;
    }
    out.resize(written);
    return true;
}

GbkText percentEncodeKeeping(const GbkText& text, bool keepUnreserved)
{
    if (text.empty())
        return GbkText();
    static constexpr char digits[] = "0123456789ABCDEF";
    const ByteBuffer utf8 = gbkToUtf8(text);
    std::string out(utf8.size() * 3, '\0');
    char* p = out.data();
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (keepUnreserved
            && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
                || b == '_' || b == '~')) {
            *p++ = c;
            continue;
        }
        *p++ = '%';
        *p++ = digits[b >> 4];
        *p++ = digits[b & 0x0F];
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
    return GbkText(std::move(out));
}

} // namespace

GbkText utf8ToGbk(const ByteBuffer& utf8)
{
    if (utf8.empty())
        return GbkText();
    Converters& c = converters();
    std::string out;
    // Every UTF-8 sequence becomes at most as many GBK bytes.
    if (!convertAll(c.gbk(), c.utf8(), utf8, utf8.size(), out))
        return GbkText();
    // A U+0000 in the input became 0x00, where the text ends.
    return GbkText(std::move(out));
}

ByteBuffer gbkToUtf8(const GbkText& text)
{
    if (text.empty())
        return ByteBuffer();
    Converters& c = converters();
    std::string out;
    if (!convertAll(c.utf8(), c.gbk(), text.view(), text.size() + text.size() / 2, out))
        return ByteBuffer();
    return out;
}

GbkText percentEncode(const GbkText& text)
{
    return percentEncodeKeeping(text, false);
}

GbkText percentEncodeName(const GbkText& text)
{
    return percentEncodeKeeping(text, true);
}

std::u16string gbkToUtf16(const GbkText& text)
{
    if (text.empty())
        return {};
    UConverter* gbk = converters().gbk();
    if (!gbk)
        return {};
    ucnv_resetToUnicode(gbk);
    std::u16string out(text.size() + 1, u'\0');
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(
        gbk, out.data(), static_cast<int32_t>(out.size()), text.view().data(), static_cast<int32_t>(text.size()), &e);
    if (U_FAILURE(e))
        return {};
    out.resize(static_cast<std::size_t>(n));
    return out;
}

GbkText utf16ToGbk(std::u16string_view utf16)
{
    if (utf16.empty())
        return GbkText();
    UConverter* gbk = converters().gbk();
    if (!gbk)
        return GbkText();
    ucnv_resetFromUnicode(gbk);
    std::string out(utf16.size() * 2 + 1, '\0');
    UErrorCode e = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(
        gbk, out.data(), static_cast<int32_t>(out.size()), utf16.data(), static_cast<int32_t>(utf16.size()), &e);
    if (U_FAILURE(e))
        return GbkText();
    out.resize(static_cast<std::size_t>(n));
    return GbkText(std::move(out));
}

bool isUtf8(std::string_view bytes)
{
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            return false;
    }
    return true;
}

} // namespace liaison
