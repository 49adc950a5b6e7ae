// Each relay account's conversation language, kept across restarts.

#include "storage/customer_languages.h"
#include "support/temp_program_dir.h"
#include "text/file_ops.h"
#include "text/language_names.h"

#include <gtest/gtest.h>

namespace liaison {
namespace {

using liaison::test::TempProgramDirTest;

using CustomerLanguagesFile = TempProgramDirTest;

TEST_F(CustomerLanguagesFile, EveryAccountComesBackAsItWasSaved)
{
    const CustomerLanguageBook book = {
        {"anna", {"es", ""}}, {gbk("客服一号").bytes(), {"en", "ru"}}, {"odd\tname\\with\r\nbreaks", {"ar", ""}},
        {"\x81\x5C"
         "after",
            {"ja", "ja"}}, // a 0x5C trail byte is no escape
    };
    ASSERT_TRUE(writeCustomerLanguages(customerLanguagesPath(), book));
    EXPECT_EQ(readCustomerLanguages(customerLanguagesPath()), book);
    // What the file looks like: one readable line per account.
    const std::string bytes = readWholeFile(customerLanguagesPath());
    EXPECT_NE(bytes.find("anna\tes\t\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("odd\\tname\\\\with\\r\\nbreaks\tar\t\r\n"), std::string::npos);
}

TEST_F(CustomerLanguagesFile, MissingFileAndLinesOfAnotherShape)
{
    EXPECT_TRUE(readCustomerLanguages(customerLanguagesPath()).empty());
    writeWholeFile(customerLanguagesPath(),
        "no tabs\r\n"
        "\tes\t\r\n"            // no account
        "bob\tes\r\n"           // one field short
        "eve\tes; rm -rf\t\r\n" // not a code
        "kim\tko\t\n"           // LF alone is read too
        "max\tde\tfr");         // no final line break
    const CustomerLanguageBook expected = {{"kim", {"ko", ""}}, {"max", {"de", "fr"}}};
    EXPECT_EQ(readCustomerLanguages(customerLanguagesPath()), expected);
}

TEST(LanguageNames, FromIcuInChinese)
{
    EXPECT_EQ(languageNameInChinese("es"), gbk("西班牙语"));
    EXPECT_EQ(languageNameInChinese("ja"), gbk("日语"));
    EXPECT_EQ(languageNameInChinese("ar"), gbk("阿拉伯语"));
    EXPECT_EQ(languageNameInChinese("pt-BR"), gbk("葡萄牙语（巴西）"));
    EXPECT_EQ(languageNameInChinese(""), GbkText());
    EXPECT_EQ(languageNameInChinese("qqq"), GbkText("qqq"));
}

} // namespace
} // namespace liaison
