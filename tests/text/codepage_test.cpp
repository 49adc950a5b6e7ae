#include "text/codepage.h"

#include <gtest/gtest.h>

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
        {"unmappable thai letter",
            "a\xE0\xB8\x81"
            "b",
            "a?b"},
        {"unmappable emoji is one ?",
            "a\xF0\x9F\x98\x80"
            "b",
            "a?b"},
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
            ++converted;
            ASSERT_EQ(utf8ToGbk(utf8).bytes(), bytes) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(converted, 20000);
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
    EXPECT_EQ(utf16ToGbk(u"\u0E01").bytes(), "?");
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
            if (utf8ToGbk(utf8).bytes() != "\xC4\xE3" + n + "?")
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
