// The glossary file as a person writes it by hand.

#include "storage/glossary.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace liaison
