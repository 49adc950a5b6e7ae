// "setting.ini" as tables of file bytes before and after: what a shutdown
// writes, what a start-up restores, and that both agree with each other.

#include "storage/settings.h"
#include "support/test_support.h"
#include "text/file_ops.h"

#include <gtest/gtest.h>

#include <optional>

using namespace liaison;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

namespace {

class FormRecorder : public SettingsForm {
public:
    bool sendOriginalSelected() override { return original; }
    bool sendTranslationSelected() override { return translation; }
    void setSendOriginalSelected(bool selected) override { original = selected; }
    void setSendTranslationSelected(bool selected) override { translation = selected; }
    GbkText accountText() override { return account; }
    void setAccountText(const GbkText& text) override { account = text; }

    bool original = false;
    bool translation = false;
    GbkText account = "test"_gbk; // the box's text before any restore
};

// File bytes from UTF-8 source text ("真" becomes D5 E6, CR LF stay).
std::string fileBytes(const char* utf8)
{
    return gbk(utf8).bytes();
}

void writeSettingsFile(const std::optional<std::string>& bytes)
{
    if (bytes)
        TempProgramDir::writeNative("setting.ini", *bytes);
}

std::string settingsFileBytes()
{
    return TempProgramDir::readNative("setting.ini");
}

constexpr const char* kDefaultsFile = ":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>\r\n";

struct SaveCase {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    bool original;
    bool translation;
    const char* account;
    std::string after;
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class SaveSettingsTest : public TempProgramDirTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveSettingsTest, WritesTheFileAndReadsItBack)
{
    const SaveCase& c = GetParam();
    writeSettingsFile(c.before);
    FormRecorder saved;
    saved.original = c.original;
    saved.translation = c.translation;
    saved.account = gbk(c.account);

    saveSettings(saved);
    EXPECT_EQ(settingsFileBytes(), c.after);

    // Read back as one mode: 发送原文 only when it alone was saved.
    FormRecorder restored;
    restoreSettings(restored);
    EXPECT_EQ(restored.original, c.original && !c.translation);
    EXPECT_EQ(restored.translation, !restored.original);
    EXPECT_EQ(restored.account, saved.account);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveSettingsTest,
    ::testing::Values(SaveCase{"NoFile", std::nullopt, true, true, "", fileBytes(kDefaultsFile)},
        SaveCase{"FirstShutdownExample", std::nullopt, true, false, "test",
            fileBytes(":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>test\r\n")},
        SaveCase{"SameValuesAgain", fileBytes(kDefaultsFile), true, true, "", fileBytes(kDefaultsFile)},
        SaveCase{"RadioChangedInPlace", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>abc\r\n"), true,
            false, "abc", fileBytes(":::翻译---->>真\r\n:::翻译2---->>假\r\n:::账号---->>abc\r\n")},
        // An empty stored value is still the key's line: filled in, not appended to.
        SaveCase{"EmptyAccountThenAccount", fileBytes(kDefaultsFile), true, true, "abc",
            fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>abc\r\n")},
        // Only the first line changes; a longer duplicate is not cut into.
        SaveCase{"DuplicateAccountLines",
            fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>abc\r\n:::账号---->>abcdef\r\n"), true, true,
            "x", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>x\r\n:::账号---->>abcdef\r\n")},
        SaveCase{"ValueWithLoneLf", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>a\nb\r\n"), true,
            true, "c", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>c\r\n")},
        // The key's line at the end without CR LF is that key's line, completed.
        SaveCase{"KeyLineAtEndWithoutCrLf", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>old"), true,
            true, "new", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>new\r\n")},
        // A new line never continues the last one.
        SaveCase{"OtherLastLineWithoutCrLf", fileBytes("note"), false, true, "a",
            fileBytes("note\r\n:::翻译---->>假\r\n:::翻译2---->>真\r\n:::账号---->>a\r\n")},
        // ":::翻译---->>" is not a prefix of ":::翻译2---->>".
        SaveCase{"KeyIsNoPrefixOfLongerKey", fileBytes(":::翻译2---->>假\r\n"), false, false, "",
            fileBytes(":::翻译2---->>假\r\n:::翻译---->>假\r\n:::账号---->>\r\n")},
        SaveCase{"OtherLinesAndOrderKept", fileBytes("x=1\r\n:::账号---->>old\r\n:::翻译---->>真\r\n\r\n"), false, true,
            "new", fileBytes("x=1\r\n:::账号---->>new\r\n:::翻译---->>假\r\n\r\n:::翻译2---->>真\r\n")},
        // Pattern characters in a value are plain bytes.
        SaveCase{"AccountWithPatternCharacters", fileBytes(kDefaultsFile), true, true, R"(a.*(b)[c]\$|+?{2})",
            fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>a.*(b)[c]\\$|+?{2}\r\n")},
        SaveCase{"ChineseAccount", fileBytes(kDefaultsFile), true, true, "客服一号",
            fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>客服一号\r\n")},
        // Characters beyond GBK are four bytes with digits as second bytes;
        // the old value's four-byte characters go whole, nothing else moves.
        SaveCase{"AccountBeyondGbk", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>😀12\r\n"), true,
            true, "김👍🏽شكرا",
            fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>김👍🏽شكرا\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempProgramDirTest, SavedExampleIsFiftyFourBytes)
{
    FormRecorder form;
    form.original = true;
    form.translation = false;
    form.account = "test"_gbk;
    saveSettings(form);
    const std::string expected = ":::\xB7\xAD\xD2\xEB---->>\xD5\xE6\r\n"
                                 ":::\xB7\xAD\xD2\xEB\x32---->>\xBC\xD9\r\n"
                                 ":::\xD5\xCB\xBA\xC5---->>test\r\n";
    ASSERT_EQ(expected.size(), 54u);
    EXPECT_EQ(settingsFileBytes(), expected);
}

TEST_F(TempProgramDirTest, ValueHoldingCrLfCannotStartAnotherLine)
{
    writeSettingsFile(fileBytes(kDefaultsFile));
    writeSetting("setting.ini"_gbk, "账号"_gbk, "a\r\n:::翻译---->>假"_gbk);
    EXPECT_EQ(settingsFileBytes(), fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>a\r\n"));
}

// Keys are literal bytes, including GBK characters whose second byte is a
// pattern character, and "<" / ">" which Boost reads as word edges when escaped.
TEST_F(TempProgramDirTest, KeysMatchAsLiteralBytes)
{
    const std::string keys[] = {"\x81\x5C", "\x81\x28", "\x81\x5B", "\x81\x7C", "a.b", "<k>", "k$"};
    for (const std::string& key : keys) {
        SCOPED_TRACE(key);
        TempProgramDir::writeNative("setting.ini", ":::aXb---->>decoy\r\n:::k---->>decoy\r\n");
        EXPECT_EQ(readSetting("setting.ini"_gbk, GbkText(key)), GbkText());
        writeSetting("setting.ini"_gbk, GbkText(key), "one"_gbk);
        writeSetting("setting.ini"_gbk, GbkText(key), "two"_gbk);
        EXPECT_EQ(readSetting("setting.ini"_gbk, GbkText(key)), "two"_gbk);
        EXPECT_EQ(settingsFileBytes(), ":::aXb---->>decoy\r\n:::k---->>decoy\r\n:::" + key + "---->>two\r\n");
    }
}

struct RestoreCase {
    const char* name;
    std::optional<std::string> file;
    bool original;
    bool translation;
    const char* account;
};

// Test names in CTest show the case name, not its bytes.
void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class RestoreSettingsTest : public TempProgramDirTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreSettingsTest, AppliesTheFile)
{
    const RestoreCase& c = GetParam();
    writeSettingsFile(c.file);
    FormRecorder form;
    form.original = !c.original;
    form.translation = !c.translation;
    restoreSettings(form);
    EXPECT_EQ(form.original, c.original);
    EXPECT_EQ(form.translation, c.translation);
    EXPECT_EQ(form.account, gbk(c.account));
}

INSTANTIATE_TEST_SUITE_P(Files, RestoreSettingsTest,
    // Exactly one mode comes back: the key that alone is not "假", else 发送译文.
    ::testing::Values(RestoreCase{"NoFile", std::nullopt, false, true, ""},
        RestoreCase{"EmptyFile", "", false, true, ""},
        RestoreCase{"BothSelected", fileBytes(":::翻译---->>真\r\n:::翻译2---->>真\r\n:::账号---->>abc\r\n"), false,
            true, "abc"},
        RestoreCase{"BothNotSelected", fileBytes(":::翻译---->>假\r\n:::翻译2---->>假\r\n:::账号---->>abc\r\n"), false,
            true, "abc"},
        RestoreCase{"OriginalOnly", fileBytes(":::翻译---->>真\r\n:::翻译2---->>假\r\n"), true, false, ""},
        RestoreCase{"TranslationOnly", fileBytes(":::翻译---->>假\r\n:::翻译2---->>真\r\n"), false, true, ""},
        // Only exactly "假" means not selected: garbage counts as selected.
        RestoreCase{"GarbageAgainstFalse", fileBytes(":::翻译---->>yes\r\n:::翻译2---->>假\r\n"), true, false, ""},
        RestoreCase{"FalseWithTrailingSpace", fileBytes(":::翻译---->>假 \r\n:::翻译2---->>x\r\n"), false, true, ""},
        RestoreCase{"LongerKeyOnly", fileBytes(":::翻译2---->>假\r\n"), true, false, ""},
        RestoreCase{"ValueWithLoneLf", fileBytes(":::账号---->>a\nb\r\n"), false, true, "a\nb"},
        RestoreCase{"ValueWithLoneCr", fileBytes(":::账号---->>a\rb\r\n"), false, true, "a\rb"},
        RestoreCase{"KeyLineAtEndWithoutCrLf", fileBytes(":::翻译---->>真\r\n:::翻译2---->>假"), false, true, ""},
        RestoreCase{"FirstOfDuplicates", fileBytes(":::账号---->>one\r\n:::账号---->>two\r\n"), false, true, "one"},
        RestoreCase{"EmptyFirstOfDuplicates", fileBytes(":::账号---->>\r\n:::账号---->>two\r\n"), false, true, ""},
        RestoreCase{"ZeroByteEndsTheText", std::string(":::") + fileBytes("账号---->>ab") + std::string("\0c\r\n", 4),
            false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
