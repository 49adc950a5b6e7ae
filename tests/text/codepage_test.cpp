#include "text/codepage.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <future>
#include <string>
#include <vector>

namespace liaison {
namespace {

TEST(Utf8ToGbk, Cases)
{
    const struct {
        const char* name;
        std::string utf8;
        std::string gbk;
    } cases[] = {
        {"empty", "", ""},
        {"ascii", "hi", "hi"},
        {"chinese", "\xE4\xBD\xA0", "\xC4\xE3"},
        {"thai letter outside GBK, four bytes",
            "a\xE0\xB8\x81"
            "b",
            "a\x81\x32\xCE\x39"
            "b"},
        {"emoji, four bytes",
            "a\xF0\x9F\x98\x80"
            "b",
            "a\x94\x39\xFC\x36"
            "b"},
        {"lone FF",
            "a\xFF"
            "b",
            "a?b"},
        {"truncated sequence",
            "\xE4\xBD"
            "x",
            "?x"},
        {"truncated at the end", "a\xE4\xBD", "a?"},
        {"encoded surrogate",
            "a\xED\xA0\x80"
            "b",
            "a???b"},
        {"nul ends the text", std::string("a\0b", 3), "a"},
        {"nul first", std::string("\0b", 2), ""},
        {"euro sign is 0x80", "\xE2\x82\xAC", "\x80"},
        {"line ends kept", "a\r\nb", "a\r\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToGbk(c.utf8).bytes(), c.gbk);
    }
}

TEST(GbkToUtf8, Cases)
{
    EXPECT_EQ(gbkToUtf8(GbkText()), "");
    EXPECT_EQ(gbkToUtf8(GbkText("\xC4\xE3")), "\xE4\xBD\xA0");
    EXPECT_EQ(gbkToUtf8(GbkText("a\x80")), "a\xE2\x82\xAC");
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += "\xC4\xE3";
    EXPECT_EQ(gbkToUtf8(GbkText(hundred)).size(), 300u);
    // Not well-formed GBK still converts without failing the rest.
    const ByteBuffer loose = gbkToUtf8(GbkText("a\x81"));
    EXPECT_EQ(loose.substr(0, 1), "a");
}

TEST(GbkToUtf8, EveryTwoByteCharacterRoundTrips)
{
    int converted = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const ByteBuffer utf8 = gbkToUtf8(GbkText(bytes));
            if (utf8 == "\xEF\xBF\xBD" || utf8 == "\x1A")
                continue; // unassigned in the code page
            if (bytes == "\xA2\xE3")
                continue; // GB18030's euro sign, written as code page 936's 0x80
            ++converted;
            ASSERT_EQ(utf8ToGbk(utf8).bytes(), bytes) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(converted, 20000);
}

// Every script a customer may write passes every border unchanged, as its
// GB18030 bytes (GBK where GBK has the character), and counts two a
// character beyond GBK for the byte limits.
TEST(Gb18030, EveryScriptPassesEveryBorder)
{
    const struct {
        const char* name;
        std::string utf8;
        std::string bytes;
        std::size_t length; // textLength
    } cases[] = {
        {"emoji", "\xF0\x9F\x98\x80", "\x94\x39\xFC\x36", 2},
        {"ZWJ family (man, woman, girl)", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
            "\x94\x39\xD3\x38\x81\x36\xA4\x39\x94\x39\xD3\x39\x81\x36\xA4\x39\x94\x39\xD3\x37", 10},
        {"thumbs up, medium skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\x94\x39\xD1\x31\x94\x39\xC9\x31", 4},
        {"flag (regional indicators)", "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", "\x94\x39\x93\x38\x94\x39\x94\x39", 4},
        {"Hangul", "\xEA\xB0\x90\xEC\x82\xAC\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4",
            "\x82\x37\xD1\x31\x83\x31\xE8\x37\x83\x36\x85\x36\x82\x39\x81\x31\x82\x39\x83\x39", 10},
        {"Arabic", "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7",
            "\x81\x31\x85\x32\x81\x31\x86\x37\x81\x31\x84\x39\x81\x31\x83\x39", 8},
        {"Thai", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5",
            "\x81\x32\xD3\x30\x81\x32\xD2\x37\x81\x32\xD3\x37\x81\x32\xD3\x30\x81\x32\xD0\x38\x81\x32\xD4\x31", 12},
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",
            "\x81\x31\xD0\x38\x81\x31\xD1\x34\x81\x31\xD2\x34\x81\x31\xD4\x35\x81\x31\xD0\x34\x81\x31\xD3\x39", 12},
        {"combining acute after e", "e\xCC\x81", "e\x81\x30\xBC\x37", 3},
        {"Vietnamese, one letter beyond GBK", "Vi\xE1\xBB\x87t", "Vi\x81\x36\x84\x33t", 5},
        {"a customer's line",
            "Thanks \xF0\x9F\x91\x8D \xEA\xB0\x90\xEC\x82\xAC\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4 "
            "\xD8\xB4\xD9\x83\xD8\xB1\xD8\xA7 caf\xC3\xA9",
            "Thanks \x94\x39\xD1\x31 "
            "\x82\x37\xD1\x31\x83\x31\xE8\x37\x83\x36\x85\x36\x82\x39\x81\x31\x82\x39\x83\x39 "
            "\x81\x31\x85\x32\x81\x31\x86\x37\x81\x31\x84\x39\x81\x31\x83\x39 caf\xA8\xA6",
            35},
        {"Chinese and emoji", "\xE8\xB0\xA2\xE8\xB0\xA2\xF0\x9F\x98\x8A", "\xD0\xBB\xD0\xBB\x94\x39\xFD\x36", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GbkText text = utf8ToGbk(c.utf8);
        EXPECT_EQ(text.bytes(), c.bytes);
        EXPECT_EQ(textLength(text), c.length);
        EXPECT_EQ(gbkToUtf8(text), c.utf8);
        const std::u16string utf16 = gbkToUtf16(text);
        EXPECT_EQ(utf16ToGbk(utf16), text);
        EXPECT_EQ(gbkToUtf8(utf16ToGbk(utf16)), c.utf8);
        // What a send or a translation request carries: the UTF-8 bytes.
        std::string encoded;
        for (const char b : c.utf8) {
            static constexpr char digits[] = "0123456789ABCDEF";
            encoded += {'%', digits[(b >> 4) & 0x0F], digits[b & 0x0F]};
        }
        EXPECT_EQ(percentEncode(text).bytes(), encoded);
    }
}

// The bytes where code page 936 and GB18030 part ways, and bytes that are
// no character, read from a file and written back.
TEST(Gb18030, EuroSignAndBrokenBytes)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string utf8;
        std::string written; // the text of `utf8` written back
    } cases[] = {
        // An old file's euro sign, and what a code-page-936 reader expects.
        {"0x80 is the euro sign", "1\x80", "1\xE2\x82\xAC", "1\x80"},
        {"GB18030's euro sign reads too, written as 0x80", "\xA2\xE3", "\xE2\x82\xAC", "\x80"},
        {"0xFF reads as code page 936 reads it", "a\xFF", "a\xEF\xA3\xB5", "a\xFF"},
        {"four-byte sequence cut short at the end", "ab\x94\x39\xFC", "ab\xEF\xBF\xBD", "ab\x84\x31\xA4\x37"},
        {"first half of a four-byte character at the end", "ab\x94\x39", "ab\xEF\xBF\xBD", "ab\x84\x31\xA4\x37"},
        {"four bytes of the right shape with no character", "\xFE\x39\xFE\x39", "\xEF\xBF\xBD", "\x84\x31\xA4\x37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gbkToUtf8(GbkText(c.bytes)), c.utf8);
        EXPECT_EQ(utf8ToGbk(c.utf8).bytes(), c.written);
        EXPECT_EQ(utf16ToGbk(gbkToUtf16(GbkText(c.bytes))).bytes(), c.written);
    }
}

// Against ICU's own code page 936: every byte sequence it reads as a
// character, the program reads and writes back as the same bytes, and
// every character it writes, the program writes the same way.
TEST(Gb18030, ByteForByteCodePage936)
{
    UErrorCode e = U_ZERO_ERROR;
    // The converter the program used before (an alias: a warning, no failure).
    UConverter* cp936 = ucnv_open("windows-936", &e);
    ASSERT_FALSE(U_FAILURE(e));
    ucnv_setFromUCallBack(cp936, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    ucnv_setToUCallBack(cp936, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    ASSERT_FALSE(U_FAILURE(e));

    std::vector<std::string> sequences;
    for (int b = 1; b <= 0xFF; ++b)
        sequences.push_back(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            sequences.push_back(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    int characters = 0;
    for (const std::string& bytes : sequences) {
        UChar unicode[4];
        e = U_ZERO_ERROR;
        ucnv_resetToUnicode(cp936);
        const int32_t n = ucnv_toUChars(cp936, unicode, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &e);
        if (U_FAILURE(e) || n == 0)
            continue; // no character in code page 936
        ++characters;
        if (bytes == "\xA2\xE3")
            continue; // GB18030's euro sign, written as code page 936's 0x80
        ASSERT_EQ(utf16ToGbk(gbkToUtf16(GbkText(bytes))).bytes(), bytes) << std::hex << int(bytes[0] & 0xFF);
    }
    EXPECT_GT(characters, 21000);

    int written = 0;
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        // Private-use characters: code page 936 gives some of them the codes
        // that GB18030 gives real characters; those codes read as the real
        // ones (above).
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xE000 && c <= 0xF8FF))
            continue;
        const UChar unit = static_cast<UChar>(c);
        char bytes[8];
        e = U_ZERO_ERROR;
        ucnv_resetFromUnicode(cp936);
        const int32_t n = ucnv_fromUChars(cp936, bytes, sizeof bytes, &unit, 1, &e);
        if (U_FAILURE(e) || n == 0)
            continue;
        ++written;
        ASSERT_EQ(utf16ToGbk(std::u16string(1, static_cast<char16_t>(c))).bytes(), std::string(bytes, n))
            << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(written, 21000);
    ucnv_close(cp936);
}

TEST(PercentEncode, EveryByteCapitalHex)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"a b", "%61%20%62"},
        {"\xC4\xE3", "%E4%BD%A0"},
        {"\r\n", "%0D%0A"},
        {"\n", "%0A"},
        {"-._~+", "%2D%2E%5F%7E%2B"},
        {"Az09", "%41%7A%30%39"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncode(GbkText(c.text)).bytes(), c.expected) << c.text;
}

TEST(PercentEncodeName, KeepsUnreservedAscii)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"Az09-._~", "Az09-._~"},
        {"a b/c?", "a%20b%2Fc%3F"},
        {"\xC4\xE3"
         "1",
            "%E4%BD%A01"},
        {"%", "%25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentEncodeName(GbkText(c.text)).bytes(), c.expected) << c.text;
}

TEST(Utf16Border, RoundTripAndEdges)
{
    EXPECT_EQ(gbkToUtf16(GbkText("a\xC4\xE3")), u"a\u4F60");
    EXPECT_EQ(utf16ToGbk(u"a\u4F60").bytes(), "a\xC4\xE3");
    EXPECT_EQ(utf16ToGbk(std::u16string(u"a\0b", 3)).bytes(), "a");
    EXPECT_EQ(utf16ToGbk(u"\u0E01").bytes(), "\x81\x32\xCE\x39");
    // A lone surrogate is the one thing with no code.
    EXPECT_EQ(utf16ToGbk(u"a\xD83D"
                         "b")
                  .bytes(),
        "a?b");
    EXPECT_TRUE(gbkToUtf16(GbkText()).empty());
    EXPECT_TRUE(utf16ToGbk(u"").empty());
}

TEST(Codepage, ThreadsConvertAtOnce)
{
    // Each thread has its own converters; a shared one would mix results.
    auto work = [](int seed) {
        for (int i = 0; i < 2000; ++i) {
            const std::string n = std::to_string(seed * 100000 + i);
            const std::string utf8 = "\xE4\xBD\xA0" + n + "\xE0\xB8\x81";
            if (utf8ToGbk(utf8).bytes() != "\xC4\xE3" + n + "\x81\x32\xCE\x39")
                return false;
            if (gbkToUtf8(GbkText("\xC4\xE3" + n)) != "\xE4\xBD\xA0" + n)
                return false;
        }
        return true;
    };
    std::vector<std::future<bool>> results;
    for (int t = 0; t < 4; ++t)
        results.push_back(std::async(std::launch::async, work, t));
    for (auto& r : results)
        EXPECT_TRUE(r.get());
}

} // namespace
} // namespace liaison
