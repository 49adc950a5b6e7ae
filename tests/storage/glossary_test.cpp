// The glossary file as a person writes it by hand.

#include "storage/glossary.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace liaison {
namespace {

TEST(GlossaryTest, TermsCommentsAndUnreadableLines)
{
    const std::string file = "\xEF\xBB\xBF# 术语表\r\n"
                             "小米手环8\tMi Band 8\r\n"
                             "\r\n"
                             "iPhone\n"
                             "  Liaison  \n"
                             "\tno term\n"
                             "iphone\n"           // the same term again
                             "a\tb\tc\n"          // a third column
                             "bad \xFF byte\tx\n" // not UTF-8
                             "小米\tXiaomi";      // no final line break
    const Glossary glossary = parseGlossary(file);
    const std::vector<GlossaryEntry> expected
        = {{"小米手环8", "Mi Band 8"}, {"iPhone", ""}, {"Liaison", ""}, {"小米", "Xiaomi"}};
    EXPECT_EQ(glossary.entries, expected);
    EXPECT_EQ(glossary.unreadableLines, (std::vector<int>{6, 7, 8, 9}));
}

// Fixed translations into other languages follow the English as
// "tag=text" fields; anything else past the English makes the line
// unreadable, as a third column always did.
TEST(GlossaryTest, FixedTranslationsIntoOtherLanguages)
{
    using T = std::vector<GlossaryTranslation>;
    const struct {
        const char* line;
        std::optional<GlossaryEntry> expected; // nothing: unreadable
    } rows[] = {
        {"小米手环8\tMi Band 8\tes=Pulsera Mi 8\tpt-BR=Pulseira Mi 8",
            GlossaryEntry{"小米手环8", "Mi Band 8", T{{"es", "Pulsera Mi 8"}, {"pt-BR", "Pulseira Mi 8"}}}},
        {"Liaison\t\tru=Лиэзон", GlossaryEntry{"Liaison", "", T{{"ru", "Лиэзон"}}}},
        {"退款\tRefund\t es = Reembolso \r", GlossaryEntry{"退款", "Refund", T{{"es", "Reembolso"}}}},
        {"a\tb\tes=x\tes=y", std::nullopt},      // a language twice
        {"a\tb\ten=x", std::nullopt},            // English has its column
        {"a\tb\tes=", std::nullopt},             // no text
        {"a\tb\tES=x", std::nullopt},            // not a tag as the file writes one
        {"a\tb\tes=x\tnote", std::nullopt},      // a field that is no translation
        {"a\tes=x", GlossaryEntry{"a", "es=x"}}, // the second column is always English
    };
    for (const auto& row : rows) {
        const Glossary glossary = parseGlossary(row.line);
        if (row.expected) {
            EXPECT_TRUE(glossary.unreadableLines.empty()) << row.line;
            EXPECT_EQ(glossary.entries, std::vector<GlossaryEntry>{*row.expected}) << row.line;
        } else {
            EXPECT_TRUE(glossary.entries.empty()) << row.line;
            EXPECT_EQ(glossary.unreadableLines, std::vector<int>{1}) << row.line;
        }
    }
}

// The page edits the file as text: what the operator did not touch goes
// back byte for byte, a line that is not UTF-8 included.
TEST(GlossaryTest, AnEditedFileKeepsTheLinesLeftAlone)
{
    const struct {
        const char* name;
        std::string original;
        std::string edit; // applied to the editor's text: appended
        std::string expected;
    } rows[] = {
        {"unchanged", "A\tB\nbad \xFF\tx\n", "", "A\tB\nbad \xFF\tx\n"},
        {"line added", "bad \xFF\tx\n", "小米\tXiaomi\n", "bad \xFF\tx\n小米\tXiaomi\n"},
        {"CR LF kept", "# t\r\nA\tB\r\n", "C\n", "# t\r\nA\tB\r\nC\r\n"},
        {"no file yet", "", "iPhone\n", "iPhone\n"},
    };
    for (const auto& row : rows) {
        const std::string shown = glossaryEditorText(row.original);
        EXPECT_EQ(glossaryFileBytes(shown + row.edit, row.original), row.expected) << row.name;
    }
    // The malformed byte is shown, not dropped; a line edited is the operator's.
    EXPECT_EQ(glossaryEditorText("bad \xFF\r\n"), "bad \xEF\xBF\xBD\n");
    EXPECT_EQ(glossaryFileBytes("bad fixed\n", "bad \xFF\n"), "bad fixed\n");
}

// A FIFO by the glossary's name is refused at once, never waited on.
TEST(GlossaryTest, AFileThatIsNotAFileIsRefused)
{
    char folder[] = "/tmp/glossary-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string fifo = std::string(folder) + "/g.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const GlossaryLoad load = readGlossaryFile(GbkText(fifo));
    EXPECT_EQ(load.refusal, FileRefusal::NotRegular);
    EXPECT_FALSE(load.glossary.found);
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

} // namespace
} // namespace liaison
