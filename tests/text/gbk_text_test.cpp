/*
 * Tests GbkText and its helpers. Construction and conversion stop at the first NUL, joining
 * concatenates, and equality is exact. Splitting and replacing match only where a match begins on
 * a character boundary. The tests also cover character counting, byte-wise right slices, hex and
 * bool text, and the gbk literal helpers. Table rows carry a name through SCOPED_TRACE so a
 * failure points at its row, and many rows put a delimiter byte just after a lead byte to check
 * that the scan walks characters rather than bytes.
 */
#include "text/gbk_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace liaison {
namespace {

using Pieces = std::vector<std::string>;

Pieces bytesOf(const TextList& list)
{
    // Copies each piece's bytes so a TextList can be compared with plain strings in EXPECT_EQ.
    Pieces out;
    for (const GbkText& t : list)
        out.push_back(t.bytes());
    return out;
}

TEST(GbkText, EndsBeforeTheFirstNul)
{
    const std::string withNul("a\0b", 3);
    // The string_view and string constructors both cut at the embedded NUL, as does bytesToText.
    EXPECT_EQ(GbkText(std::string_view(withNul)).bytes(), "a");
    EXPECT_EQ(GbkText(std::string(withNul)).bytes(), "a");
    EXPECT_EQ(bytesToText(withNul).bytes(), "a");
    EXPECT_TRUE(bytesToText(std::string("\0abc", 4)).empty());
    EXPECT_TRUE(bytesToText(ByteBuffer()).empty());
    // A two-byte character counts as two, so one of them plus "a" gives 3.
    EXPECT_EQ(textLength(GbkText("\xC4\xE3"
                                 "a")),
        3u);
}

TEST(GbkText, BytesRoundTrip)
{
    // A lone lead byte such as "\x81" survives the round trip unchanged.
    for (const char* s : {"", "a", "\xC4\xE3\r\n", "\x81"}) {
        const GbkText t(s);
        EXPECT_EQ(textToBytes(t), std::string(s));
        EXPECT_EQ(bytesToText(textToBytes(t)), t);
    }
}

TEST(GbkText, JoinAndEquals)
{
    EXPECT_EQ(joinTexts({GbkText("a"), GbkText(), GbkText("\xC4\xE3"), GbkText("b")}).bytes(),
        "a\xC4\xE3"
        "b");
    // Empty parts add nothing, and textEquals is exact, so case and a single space both make texts
    // differ.
    EXPECT_TRUE(joinTexts({GbkText(), GbkText()}).empty());
    EXPECT_FALSE(textEquals(GbkText(), GbkText(" ")));
    EXPECT_FALSE(textEquals(GbkText("A"), GbkText("a")));
    EXPECT_TRUE(textEquals(GbkText("\xC4\xE3"), GbkText("\xC4\xE3")));
}

struct SplitCase {
    const char* name;
    std::string text;
    std::string delimiter;
    Pieces expected;
};

TEST(SplitText, Cases)
{
    // Empty text gives no pieces and an empty delimiter gives the whole text. One trailing
    // delimiter adds no empty last piece, but a doubled one keeps its empty piece, as the "CR LF
    // lines" row shows. A match counts only where it starts on a character boundary.
    const SplitCase cases[] = {
        {"empty text", "", ",", {}},
        {"empty delimiter", "a,b", "", {"a,b"}},
        {"no delimiter", "abc", ",", {"abc"}},
        {"delimiter first", ",a", ",", {"", "a"}},
        {"doubled delimiter", "a,,b", ",", {"a", "", "b"}},
        {"delimiter last", "a,b,", ",", {"a", "b"}},
        {"delimiter alone", ",", ",", {""}},
        {"delimiter longer than text", "ab", "abc", {"ab"}},
        {"CR LF lines", "a\r\nb\r\n\r\n", "\r\n", {"a", "b", ""}},
        {"sixteen-line shape", "1\r\n2\r\n\r\n4", "\r\n", {"1", "2", "", "4"}},
        {"multi-byte delimiter", "x[\"y\"]", "[\"", {"x", "y\"]"}},
        // 0x5C and 0x5B are second bytes of some two-byte characters.
        {"backslash as second byte",
            "\x81\\"
            "a\\b",
            "\\",
            {"\x81\\"
             "a",
                "b"}},
        {"second byte right before delimiter", "\x81\\\\b", "\\", {"\x81\\", "b"}},
        {"bracket as second byte", "\x81[\"x", "[\"", {"\x81[\"x"}},
        {"bracket second byte then delimiter", "\x81[[\"x", "[\"", {"\x81[", "x"}},
        {"even run of high bytes", "\x81\x81\\a", "\\", {"\x81\x81", "a"}},
        {"odd run of high bytes", "\x81\x81\x81\\a", "\\", {"\x81\x81\x81\\a"}},
        {"delimiter across two characters", "\xC4\xE3\xC4\xE3", "\xE3\xC4", {"\xC4\xE3\xC4\xE3"}},
        {"two-byte delimiter",
            "a\xC4\xE3"
            "b\xC4\xE3",
            "\xC4\xE3", {"a", "b"}},
        {"lone lead byte at the end", "a\x81", "\x81", {"a"}},
        {"case-sensitive", "aXbxc", "x", {"aXb", "c"}},
        // A four-byte character is two units whose second bytes are digits:
        // no digit inside one is a delimiter, and a four-byte delimiter
        // never matches across two characters. 94 39 FC 36 is U+1F600,
        // 94 39 FC 38 U+1F60A, 94 39 D1 31 U+1F44D.
        {"digit inside a four-byte character", "\x94\x39\xFC\x36", "9", {"\x94\x39\xFC\x36"}},
        {"digit after a four-byte character",
            "\x94\x39\xFC\x36"
            "6x",
            "6", {"\x94\x39\xFC\x36", "x"}},
        {"four-byte delimiter across two characters", "\x94\x39\xFC\x36\x94\x39\xFC\x38", "\xFC\x36\x94\x39",
            {"\x94\x39\xFC\x36\x94\x39\xFC\x38"}},
        {"four-byte delimiter starting mid-character", "\x94\x39\xD1\x31\x94\x39\xFC\x36", "\xD1\x31\x94\x39",
            {"\x94\x39\xD1\x31\x94\x39\xFC\x36"}},
        {"four-byte delimiter",
            "a\x94\x39\xFC\x36"
            "b\x94\x39\xFC\x36",
            "\x94\x39\xFC\x36", {"a", "b"}},
        {"run of four-byte characters then digit",
            "\x81\x30\x81\x30\x81\x30\x81\x30"
            "0\x81\x30\x81\x30",
            "0", {"\x81\x30\x81\x30\x81\x30\x81\x30", "\x81\x30\x81\x30"}},
        {"CR LF after a four-byte character", "\x94\x39\xFC\x36\r\nb", "\r\n", {"\x94\x39\xFC\x36", "b"}},
        {"four-byte character cut short at the end", "a,\x94\x39\xFC", ",", {"a", "\x94\x39\xFC"}},
        // 0x80 is the euro sign, a character of one byte.
        {"euro sign before a bracket", "\x80[\"x", "[\"", {"\x80", "x"}},
    };
    // In "even run", "\x81\x81" is one character, so the backslash after it is a delimiter; with
    // three such bytes, the third takes the backslash as its second byte and nothing splits.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The euro row shows that 0x80 is a whole character, so the bracket after it can start a
        // match, unlike the bracket after 0x81.
        EXPECT_EQ(bytesOf(splitText(GbkText(c.text), GbkText(c.delimiter))), c.expected);
    }
}

struct ReplaceCase {
    const char* name;
    std::string text;
    std::string search;
    std::string replacement;
    std::string expected;
};

TEST(ReplaceText, Cases)
{
    // The scan resumes past each match and never rescans inserted text, so "aaaa" with "aa" to "a"
    // gives "aa", and "aa" with "a" to "aa" gives "aaaa". An empty search leaves the text as it
    // is, and matches must start on character boundaries, as in splitText.
    const ReplaceCase cases[] = {
        {"not left to overlap", "aaaa", "aa", "a", "aa"},
        {"replacement not rescanned", "aa", "a", "aa", "aaaa"},
        {"absent", "hello", "x", "y", "hello"},
        {"empty search", "hello", "", "y", "hello"},
        {"empty text", "", "a", "b", ""},
        {"removal", "[tobrin]hi[tobrin]", "[tobrin]", "", "hi"},
        {"at start and end", "xax", "x", "yy", "yyayy"},
        {"case-sensitive", "AB", "ab", "x", "AB"},
        {"search longer than text", "ab", "abc", "x", "ab"},
        {"backslash as second byte kept",
            "\x81\\"
            "a\\b",
            "\\", "/",
            "\x81\\"
            "a/b"},
        {"second byte right before match", "\x81\\\\", "\\", "/", "\x81\\/"},
        {"match across two characters", "\xC4\xE3\xC4\xE3", "\xE3\xC4", "x", "\xC4\xE3\xC4\xE3"},
        {"two-byte search",
            "\xC4\xE3"
            "a\xC4\xE3",
            "\xC4\xE3", "b", "bab"},
        {"tail shorter than search copied", "abcab", "abc", "", "ab"},
        {"relay marker after an emoji", "\x94\x39\xFC\x36[tobrin]", "[tobrin]", "", "\x94\x39\xFC\x36"},
        {"digits inside four-byte characters kept",
            "\x81\x31\x85\x32"
            "12",
            "2", "x",
            "\x81\x31\x85\x32"
            "1x"},
        {"four-byte search across two characters kept", "\x94\x39\xD1\x31\x94\x39\xFC\x36", "\xD1\x31\x94\x39", "x",
            "\x94\x39\xD1\x31\x94\x39\xFC\x36"},
        {"four-byte search", "\x94\x39\xD1\x31\x94\x39\xFC\x36", "\x94\x39\xFC\x36", ":)", "\x94\x39\xD1\x31:)"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceText(GbkText(c.text), GbkText(c.search), GbkText(c.replacement)).bytes(), c.expected);
    }
    // The two-argument form removes every match: "a-b-c" becomes "abc".
    EXPECT_EQ(replaceText(GbkText("a-b-c"), GbkText("-")).bytes(), "abc");
}

TEST(TextLength, FourByteCharacterCountsTwo)
{
    const struct {
        std::string text;
        std::size_t length;
    } cases[] = {
        {"", 0}, {"abc", 3}, {"\xC4\xE3\xBA\xC3", 4}, // two Chinese characters
        {"\x94\x39\xFC\x36", 2},                      // an emoji
        {"a\x82\x37\xD1\x31"
         "12",
            5},              // a Hangul syllable between ASCII
        {"\x80", 1},         // the euro sign
        {"\x94\x39\xFC", 3}, // cut short: as many as its bytes
        {"\x81\x30", 2},     // half a four-byte character
    };
    // The count is in two-byte units, so ASCII and the single-byte 0x80 count one, two- and
    // four-byte characters count two, and a truncated sequence counts one per byte.
    for (const auto& c : cases)
        EXPECT_EQ(textLength(GbkText(c.text)), c.length) << c.text;
}

TEST(RightBytes, CountsBytes)
{
    const struct {
        long long n;
        const char* expected;
    } cases[] = {{5, "abc"}, {3, "abc"}, {2, "bc"}, {0, ""}, {-4, ""}};
    // An n at or above the length gives the whole text, and zero or a negative n gives empty text.
    for (const auto& c : cases)
        EXPECT_EQ(rightBytes(GbkText("abc"), c.n).bytes(), c.expected) << c.n;
    // Not moved to a character boundary.
    EXPECT_EQ(rightBytes(GbkText("\xC4\xE3"), 1).bytes(), "\xE3");
}

TEST(HexOfByte, NoLeadingZeros)
{
    const struct {
        std::uint8_t value;
        const char* expected;
    } cases[] = {{0, "0"}, {9, "9"}, {10, "A"}, {15, "F"}, {16, "10"}, {0xAB, "AB"}, {255, "FF"}};
    // Uppercase digits with no padding, so one digit for values below 16.
    for (const auto& c : cases)
        EXPECT_EQ(hexOfByte(c.value).bytes(), c.expected) << int(c.value);
}

TEST(BoolToText, ExactBytes)
{
    // Each bool maps to a fixed two-byte text, and the two texts differ.
    EXPECT_EQ(boolToText(true).bytes(), "\xD5\xE6");
    EXPECT_EQ(boolToText(false).bytes(), "\xBC\xD9");
}

TEST(GbkLiteral, ConvertsSourceText)
{
    EXPECT_EQ(gbk("聊天记录").bytes(), "\xC1\xC4\xCC\xEC\xBC\xC7\xC2\xBC");
    // The _gbk literal is checked on ASCII, which passes through unchanged.
    EXPECT_EQ("a/b"_gbk.bytes(), "a/b");
}

} // namespace
} // namespace liaison
