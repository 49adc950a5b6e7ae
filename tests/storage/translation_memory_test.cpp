// The translation memory and its file: which inputs match a remembered
// Chinese text, replacing and forgetting, the cap, and the file as a person
// and a crash see it.

#include "storage/memory_file.h"
#include "storage/translation_memory.h"
#include "support/test_support.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <utility>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace liaison;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

namespace {

std::optional<std::string> lookUp(TranslationMemory& memory, const char* input, std::int64_t now = 100)
{
    const std::optional<GbkText> english = memory.lookup(gbk(input), now);
    return english ? std::optional<std::string>(gbkToUtf8(*english)) : std::nullopt;
}

struct MatchCase {
    const char* remembered;
    const char* typed;
    bool matches;
};

class MemoryMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MemoryMatch, FoldsWidthCaseAndSpacesButNothingElse)
{
    const MatchCase& c = GetParam();
    TranslationMemory memory;
    memory.remember(gbk(c.remembered), gbk("mine"), 1);
    EXPECT_EQ(lookUp(memory, c.typed).has_value(), c.matches) << c.remembered << " / " << c.typed;
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryMatch,
    ::testing::Values(
        // Full-width forms are the same characters.
        MatchCase{"你好，朋友", "你好,朋友", true}, MatchCase{"ＡＢＣ１２３", "abc123", true},
        MatchCase{"订单号：Ａ１", "订单号:a1", true}, MatchCase{"好！", "好!", true},
        // "。" is not a full-width "."
        MatchCase{"好的。", "好的.", false},
        // Spaces: trimmed, runs collapsed, the ideographic space is one.
        MatchCase{"请稍等 一下", "  请稍等   一下 ", true}, MatchCase{"请稍等　一下", "请稍等 一下", true},
        MatchCase{"请稍等一下", "请稍等 一下", false},
        // Exact match only: no prefix, no containment.
        MatchCase{"谢谢", "谢谢你", false}, MatchCase{"谢谢你", "谢谢", false}, MatchCase{"谢谢", "谢", false}));

TEST(TranslationMemory, ReplaceForgetAndNothingForEmptyInput)
{
    TranslationMemory memory;
    memory.remember(gbk("发货了"), gbk("It has shipped."), 1);
    memory.remember(gbk("发货了 "), gbk("Your order is on its way."), 2); // the same input folded
    EXPECT_EQ(memory.size(), 1u);
    EXPECT_EQ(lookUp(memory, "发货了"), "Your order is on its way.");

    memory.remember(gbk("   "), gbk("x"), 3);
    memory.remember(gbk("好的"), GbkText(), 3);
    EXPECT_EQ(memory.size(), 1u);

    EXPECT_FALSE(memory.forget(gbk("没有的")));
    EXPECT_TRUE(memory.forget(gbk("  发货了")));
    EXPECT_EQ(lookUp(memory, "发货了"), std::nullopt);
    EXPECT_EQ(memory.size(), 0u);
}

TEST(TranslationMemory, PastTheCapTheLeastRecentlyUsedGo)
{
    TranslationMemory memory(3);
    memory.remember(gbk("一"), gbk("one"), 1);
    memory.remember(gbk("二"), gbk("two"), 2);
    memory.remember(gbk("三"), gbk("three"), 3);
    EXPECT_TRUE(lookUp(memory, "一", 4)); // used: now the most recent
    memory.remember(gbk("四"), gbk("four"), 5);
    EXPECT_EQ(memory.size(), 3u);
    EXPECT_FALSE(memory.contains(gbk("二")));
    EXPECT_TRUE(memory.contains(gbk("一")));

    // Loading keeps the most recent as well, and a duplicate loses to the
    // more recent one.
    TranslationMemory loaded(2);
    loaded.load({{"甲", "a-old", 10}, {"乙", "b", 30}, {"丙", "c", 5}, {"甲 ", "a-new", 20}});
    EXPECT_EQ(loaded.pairs(), (std::vector<MemoryPair>{{"乙", "b", 30}, {"甲 ", "a-new", 20}}));
}

TEST(MemoryFile, KeepsEveryTextWholeThroughTheFile)
{
    const std::vector<MemoryPair> pairs{{"带\t制表符", "a\ttab", 1765609200}, {"两行\n文字", "two\r\nlines", 0},
        {"反斜杠\\n", "back\\slash", 2000000000}};
    const ByteBuffer data = formatMemoryFile(pairs);
    EXPECT_EQ(data.substr(0, data.find('\n')), "带\\t制表符\ta\\ttab\t2025-12-13T07:00:00Z");
    EXPECT_EQ(parseMemoryFile(data), pairs);
}

// English keeps the old file; a code that could reach outside the name
// (a path, a dot) falls back to it rather than naming another file.
TEST(MemoryFile, EachLanguageHasAFileOfItsOwnEnglishTheOldOne)
{
    const std::pair<const char*, const char*> cases[] = {
        {"en", "翻译记忆.txt"},
        {"", "翻译记忆.txt"},
        {"es", "翻译记忆.es.txt"},
        {"pt-BR", "翻译记忆.pt-BR.txt"},
        {"../x", "翻译记忆.txt"},
        {"es.txt", "翻译记忆.txt"},
    };
    for (const auto& [language, file] : cases)
        EXPECT_EQ(memoryFileNameFor(language), file) << language;
}

TEST(MemoryFile, AFileThatIsNotThreeFieldsALineIsUnreadable)
{
    const struct {
        const char* data;
        bool readable;
    } cases[] = {
        {"", true},
        {"\xEF\xBB\xBF你好\thello\t2026-01-02T03:04:05Z\r\n\n", true},
        {"你好\thello\n", false},
        {"你好\thello\t2026-01-02T03:04:05Z\textra\n", false},
        {"你好\thello\tyesterday\n", false},
        {"你好\the\\qllo\t2026-01-02T03:04:05Z\n", false},
        {"\xC4\xE3\xBA\xC3\thello\t2026-01-02T03:04:05Z\n", false}, // GBK, not UTF-8
        {"\thello\t2026-01-02T03:04:05Z\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseMemoryFile(c.data).has_value(), c.readable) << c.data;
}

class MemoryFileOnDisk : public TempProgramDirTest {};

TEST_F(MemoryFileOnDisk, WrittenForTheOwnerAloneAndReadBack)
{
    const std::string path = programDir.file(kMemoryFileName);
    TempProgramDir::writeNative(path, "old");
    ::chmod(path.c_str(), 0644);
    const std::vector<MemoryPair> pairs{{"你好", "Hi there", 1700000000}};
    ASSERT_TRUE(saveMemoryFile(path, formatMemoryFile(pairs)));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const MemoryFileLoad load = loadMemoryFile(path, 0);
    EXPECT_EQ(load.pairs, pairs);
    EXPECT_EQ(load.setAsideAs, "");
    EXPECT_EQ(loadMemoryFile(programDir.file("none.txt"), 0).pairs.size(), 0u);
}

TEST_F(MemoryFileOnDisk, AnUnreadableFileIsSetAsideNotLost)
{
    const std::string path = programDir.file(kMemoryFileName);
    TempProgramDir::writeNative(path, "not a memory file\n");
    const MemoryFileLoad load = loadMemoryFile(path, 0);
    EXPECT_TRUE(load.pairs.empty());
    ASSERT_NE(load.setAsideAs, "");
    EXPECT_EQ(load.setAsideAs.rfind(path + ".unreadable-", 0), 0u) << load.setAsideAs;
    EXPECT_FALSE(TempProgramDir::existsNative(path));
    EXPECT_EQ(TempProgramDir::readNative(load.setAsideAs), "not a memory file\n");
}

// Something other than a regular file by the memory's name is neither read
// (a FIFO would block the job for ever) nor moved aside nor written over.
TEST_F(MemoryFileOnDisk, WhatIsNotARegularFileIsLeftAlone)
{
    const std::string path = programDir.file(kMemoryFileName);
    const struct {
        const char* name;
        std::function<void()> make;
    } rows[] = {
        {"FIFO", [&] { ::mkfifo(path.c_str(), 0600); }},
        {"folder", [&] { std::filesystem::create_directory(path); }},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(path);
        row.make();
        const pid_t child = ::fork(); // a read that blocks fails the row, not the run
        ASSERT_GE(child, 0);
        if (child == 0) {
            const MemoryFileLoad load = loadMemoryFile(path, 0);
            ::_exit(load.notRegular && load.setAsideAs.empty() && !saveMemoryFile(path, "x\ty\t2026-01-02T03:04:05Z\n")
                    ? 0
                    : 1);
        }
        int status = -1;
        for (int i = 0; i < 100 && ::waitpid(child, &status, WNOHANG) != child; ++i)
            ::usleep(50000);
        if (status == -1) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(programDir.path()), {}), 1)
            << "set aside or written";
    }
}

} // namespace
