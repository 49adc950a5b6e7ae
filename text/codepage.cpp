#include "text/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace liaison {

namespace {

// The two single bytes that code page 936 gives a character and GB18030
// does not: 0x80 is the euro sign and 0xFF a private-use character in code
// page 936, both malformed in GB18030. Read as code page 936 reads them, and
// those two characters written back as the single byte, so a file written
// before (and every reader of code page 936) sees what it always did. The
// euro sign's GB18030 code A2 E3 is read as well, and written as 0x80.
constexpr UChar kEuro = 0x20AC;
constexpr UChar kPrivateFF = 0xF8F5;

// Into Unicode: 0x80 and 0xFF as code page 936 reads them, any other
// malformed or unassigned sequence as U+FFFD.
void toUnicodeAs936(const void*, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
    UConverterCallbackReason reason, UErrorCode* e)
{
    if (reason > UCNV_IRREGULAR)
        return;
    UChar c = 0xFFFD;
    if (length == 1 && static_cast<unsigned char>(codeUnits[0]) == 0x80)
        c = kEuro;
    else if (length == 1 && static_cast<unsigned char>(codeUnits[0]) == 0xFF)
        c = kPrivateFF;
    *e = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &c, 1, 0, e);
}

// Opening an ICU converter costs far more than converting a line, so each
// thread keeps its own pair (converters are not thread-safe).
class Converters {
public:
    Converters()
    {
        UErrorCode e = U_ZERO_ERROR;
        // GB18030: byte for byte code page 936 for every character that
        // has, and a four-byte code for every other one.
        m_gbk = ucnv_open("gb18030", &e);
        if (U_FAILURE(e))
            m_gbk = nullptr;
        if (m_gbk) {
            // Only a lone surrogate has no code; it becomes "?".
            e = U_ZERO_ERROR;
            ucnv_setSubstChars(m_gbk, "?", 1, &e);
            e = U_ZERO_ERROR;
            ucnv_setToUCallBack(m_gbk, toUnicodeAs936, nullptr, nullptr, nullptr, &e);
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
// converters' callbacks. False when ICU reports a failure.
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

// The program's bytes for the characters of the Basic Multilingual Plane,
// each asked of ICU's converter the first time a thread writes it (with the
// two code-page-936 single bytes put in): writing a text is then a table
// lookup a character, several times faster than ICU's GB18030 converter,
// which has no direct road from UTF-8, and nothing is paid for characters
// never written. Above the plane GB18030 counts four-byte codes on from
// 90 30 81 30.
struct BmpCodes {
    std::array<std::uint32_t, 0x10000> bytes{}; // first byte lowest
    std::array<std::uint8_t, 0x10000> size{};   // 0: not asked yet
};

BmpCodes& bmpCodes()
{
    thread_local const std::unique_ptr<BmpCodes> codes = std::make_unique<BmpCodes>();
    return *codes;
}

// Fills in the code of `c` (a BMP character, no surrogate, no ASCII).
std::uint8_t learnCode(BmpCodes& codes, char16_t c)
{
    std::uint32_t bytes = '?';
    std::uint8_t size = 1;
    if (c == kEuro) {
        bytes = 0x80;
    } else if (c == kPrivateFF) {
        bytes = 0xFF;
    } else if (UConverter* gbk = converters().gbk()) {
        char out[8];
        UErrorCode e = U_ZERO_ERROR;
        ucnv_resetFromUnicode(gbk);
        const int32_t n = ucnv_fromUChars(gbk, out, sizeof out, &c, 1, &e);
        if (U_SUCCESS(e) && n >= 1 && n <= 4) {
            bytes = 0;
            for (int32_t k = 0; k < n; ++k)
                bytes |= std::uint32_t(static_cast<unsigned char>(out[k])) << (8 * k);
            size = static_cast<std::uint8_t>(n);
        }
    }
    codes.bytes[c] = bytes;
    codes.size[c] = size;
    return size;
}

// Appends the GB18030 form of `run` (no character of kEuro or kPrivateFF).
bool appendFromUtf16(UConverter* gbk, std::u16string_view run, std::string& out)
{
    if (run.empty())
        return true;
    const std::size_t at = out.size();
    // Two bytes a UTF-16 unit covers text of GBK characters; the exact size
    // is asked for when a four-byte character needs more.
    out.resize(at + run.size() * 2 + 4);
    for (;;) {
        ucnv_resetFromUnicode(gbk);
        UErrorCode e = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(gbk, out.data() + at, static_cast<int32_t>(out.size() - at), run.data(),
            static_cast<int32_t>(run.size()), &e);
        if (e == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(at + static_cast<std::size_t>(n) + 1);
            continue;
        }
        if (U_FAILURE(e))
            return false;
        out.resize(at + static_cast<std::size_t>(n));
        return true;
    }
}

// UTF-16 to the program's bytes, the euro sign and U+F8F5 as their single
// code-page-936 bytes.
bool fromUtf16(std::u16string_view utf16, std::string& out)
{
    UConverter* gbk = converters().gbk();
    if (!gbk)
        return false;
    out.clear();
    out.reserve(utf16.size() * 2);
    std::size_t start = 0;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        if (c != kEuro && c != kPrivateFF)
            continue;
        if (!appendFromUtf16(gbk, utf16.substr(start, i - start), out))
            return false;
        out += c == kEuro ? '\x80' : '\xFF';
        start = i + 1;
    }
    return appendFromUtf16(gbk, utf16.substr(start), out);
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
    BmpCodes& codes = bmpCodes();
    const auto* s = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int64_t>(utf8.size());
    // Four bytes at most for a sequence of two or more: twice the input.
    std::string out(utf8.size() * 2, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    for (std::int64_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            // A U+0000 ends the text.
            if (s[i] == 0)
                break;
            *o++ = s[i++];
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            // Each malformed sequence (a lone surrogate among them) becomes
            // "?", as it always has.
            *o++ = '?';
        } else if (c < 0x10000) {
            std::uint8_t n = codes.size[static_cast<std::size_t>(c)];
            if (n == 0)
                n = learnCode(codes, static_cast<char16_t>(c));
            const std::uint32_t bytes = codes.bytes[static_cast<std::size_t>(c)];
            for (std::uint8_t k = 0; k < n; ++k)
                *o++ = static_cast<unsigned char>(bytes >> (8 * k));
        } else {
            std::uint32_t index = static_cast<std::uint32_t>(c) - 0x10000;
            o[3] = static_cast<unsigned char>(0x30 + index % 10);
            index /= 10;
            o[2] = static_cast<unsigned char>(0x81 + index % 126);
            index /= 126;
            o[1] = static_cast<unsigned char>(0x30 + index % 10);
            o[0] = static_cast<unsigned char>(0x90 + index / 10);
            o += 4;
        }
    }
    out.resize(static_cast<std::size_t>(o - reinterpret_cast<unsigned char*>(out.data())));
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
    std::string out;
    if (!fromUtf16(utf16, out))
        return GbkText();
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
