// "常用语.txt": a file people edit by hand. What the program cannot read
// stays in the file, and a save changes only what the operator changed.

#include "storage/canned_ranking.h"
#include "storage/canned_replies.h"
#include "support/test_support.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace liaison;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

namespace liaison {
void PrintTo(const CannedReply& r, std::ostream* os)
{
    *os << "{" << r.code << ", " << r.chinese << ", " << r.english << "}";
}
} // namespace liaison

namespace {

// Hand-edited: a BOM, comments, blank lines, spaces around fields, CR LF on
// some lines, and every kind of line the program cannot read.
const std::string kHandEdited = "\xEF\xBB\xBF# 常用语\n"
                                "thanks\t非常感谢您的耐心等待\tThank you for your patience.\n"
                                "\n"
                                "  # 物流\r\n"
                                "ship \t 今天发货 \tIt ships today.  \r\n"
                                "no tab on this line\n"
                                "\t没有代码\tNo code\n"
                                "THANKS\t重复的代码\tDuplicate\n"
                                "hi\t您好\n"
                                "empty\t\tNo Chinese\n"
                                "last\t最后一行\tNo line break at the end";

TEST(CannedReplyFileTest, ReadsRepliesAndNamesTheLinesItCannotRead)
{
    const CannedReplyFile file = CannedReplyFile::parse(kHandEdited);
    EXPECT_EQ(file.replies(),
        (std::vector<CannedReply>{
            {"thanks", "非常感谢您的耐心等待", "Thank you for your patience."},
            {"ship", "今天发货", "It ships today."},
            {"hi", "您好", ""},
            {"last", "最后一行", "No line break at the end"},
        }));
    // No tab, no code, a code used before (ignoring case), no Chinese.
    EXPECT_EQ(file.unreadableLines(), (std::vector<int>{6, 7, 8, 10}));
    EXPECT_FALSE(file.readAsGbk());
}

// What a save of the tab writes, by what the operator did.
struct SaveCase {
    const char* name;
    std::vector<CannedReply> (*edit)(std::vector<CannedReply>);
    std::string expected;
    bool rereadSame = true;
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class CannedSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(CannedSaveTest, KeepsEveryLineItDidNotChange)
{
    CannedReplyFile file = CannedReplyFile::parse(kHandEdited);
    file.setReplies(GetParam().edit(file.replies()));
    EXPECT_EQ(file.serialize(), GetParam().expected);
    // Read back, the file gives the same replies.
    if (GetParam().rereadSame) {
        EXPECT_EQ(CannedReplyFile::parse(file.serialize()).replies(), file.replies());
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, CannedSaveTest,
    ::testing::Values(SaveCase{"Nothing", [](auto r) { return r; }, kHandEdited},
        SaveCase{"EnglishAdded",
            [](auto r) {
                r[2].english = "Hello!";
                return r;
            },
            "\xEF\xBB\xBF# 常用语\n"
            "thanks\t非常感谢您的耐心等待\tThank you for your patience.\n"
            "\n"
            "  # 物流\r\n"
            "ship \t 今天发货 \tIt ships today.  \r\n"
            "no tab on this line\n"
            "\t没有代码\tNo code\n"
            "THANKS\t重复的代码\tDuplicate\n"
            "hi\t您好\tHello!\n"
            "empty\t\tNo Chinese\n"
            "last\t最后一行\tNo line break at the end"},
        SaveCase{"FirstDeletedTheUnreadableStay",
            [](auto r) {
                r.erase(r.begin());
                return r;
            },
            "\xEF\xBB\xBF# 常用语\n"
            "ship \t 今天发货 \tIt ships today.  \r\n"
            "\n"
            "  # 物流\r\n"
            "hi\t您好\n"
            "no tab on this line\n"
            "\t没有代码\tNo code\n"
            "THANKS\t重复的代码\tDuplicate\n"
            "last\t最后一行\tNo line break at the end\n"
            "empty\t\tNo Chinese",
            false}, // "THANKS" counts once "thanks" is gone
        SaveCase{"MovedAndAdded",
            [](auto r) {
                std::swap(r[0], r[1]);
                r.push_back({"bye", "再见", "Goodbye."});
                return r;
            },
            "\xEF\xBB\xBF# 常用语\n"
            "ship \t 今天发货 \tIt ships today.  \r\n"
            "\n"
            "  # 物流\r\n"
            "thanks\t非常感谢您的耐心等待\tThank you for your patience.\n"
            "no tab on this line\n"
            "\t没有代码\tNo code\n"
            "THANKS\t重复的代码\tDuplicate\n"
            "hi\t您好\n"
            "empty\t\tNo Chinese\n"
            "last\t最后一行\tNo line break at the end\n"
            "bye\t再见\tGoodbye."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CannedReplyFileTest, GbkFileIsReadAndWrittenBackAsUtf8)
{
    const std::string utf8 = "# 来自 Windows\r\nthanks\t谢谢\tThanks\r\n";
    const std::string gbkBytes = utf8ToGbk(utf8).bytes();
    ASSERT_FALSE(isUtf8(gbkBytes));

    const CannedReplyFile file = CannedReplyFile::parse(gbkBytes);
    EXPECT_TRUE(file.readAsGbk());
    EXPECT_EQ(file.replies(), (std::vector<CannedReply>{{"thanks", "谢谢", "Thanks"}}));
    EXPECT_EQ(file.serialize(), utf8);
}

TEST_F(TempProgramDirTest, CannedRepliesMissingFileIsAnEmptyListAndASaveCreatesIt)
{
    CannedLoad load = loadCannedReplies(cannedRepliesPath());
    EXPECT_FALSE(load.found);
    EXPECT_TRUE(load.file.replies().empty());

    load.file.setReplies({{"hi", "您好", "Hello"}});
    ASSERT_TRUE(saveCannedReplies(cannedRepliesPath(), load.file).ok);
    EXPECT_EQ(TempProgramDir::readNative(programDir.file("常用语.txt")), "hi\t您好\tHello\n");
}

// The encoding is judged line by line: a UTF-8 file with a stray line is
// UTF-8, and that line stays byte for byte; a GBK file is GBK. A save after
// a change never rewrites an unchanged line in another encoding.
TEST(CannedReplyFileTest, EncodingIsJudgedByLines)
{
    const std::string gbkLine = utf8ToGbk("c3\t再见\tBye").bytes(); // not UTF-8
    const struct {
        const char* name;
        std::string bytes;
        bool readAsGbk;
        std::vector<int> unreadable;
        std::vector<std::string> codes;
        std::string saved; // after adding {"z9", "新的", "New"}
    } rows[] = {
        {"stray byte", "a1\t你好\tHi\nb2\t再\xFF\tx\n", false, {2}, {"a1"},
            "a1\t你好\tHi\nb2\t再\xFF\tx\nz9\t新的\tNew\n"},
        {"mixed, UTF-8 first", "a1\t你好\tHi\n" + gbkLine + "\nb2\t谢谢\tThanks\n", false, {2}, {"a1", "b2"},
            "a1\t你好\tHi\n" + gbkLine + "\nb2\t谢谢\tThanks\nz9\t新的\tNew\n"},
        {"GBK", utf8ToGbk("a1\t你好\tHi\r\nb2\t再见\tBye\r\n").bytes(), true, {}, {"a1", "b2"},
            "a1\t你好\tHi\r\nb2\t再见\tBye\r\nz9\t新的\tNew\r\n"},
        // "谢谢" in GBK is valid UTF-8 by chance.
        {"GBK with an ASCII line", utf8ToGbk("a1\tabc\tHi\nb2\t再见\tBye\nc3\t谢谢\n").bytes(), true, {},
            {"a1", "b2", "c3"}, "a1\tabc\tHi\nb2\t再见\tBye\nc3\t谢谢\nz9\t新的\tNew\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CannedReplyFile file = CannedReplyFile::parse(row.bytes);
        EXPECT_EQ(file.readAsGbk(), row.readAsGbk);
        EXPECT_EQ(file.unreadableLines(), row.unreadable);
        std::vector<std::string> codes;
        for (const CannedReply& reply : file.replies())
            codes.push_back(reply.code);
        EXPECT_EQ(codes, row.codes);
        std::vector<CannedReply> replies = file.replies();
        replies.push_back({"z9", "新的", "New"});
        file.setReplies(replies);
        EXPECT_EQ(file.serialize(), row.saved);
    }
}

// What is not a regular file, or is over the limit, is refused unread.
TEST_F(TempProgramDirTest, CannedRepliesRefuseHostileFiles)
{
    const std::string path = programDir.file("常用语.txt");
    const struct {
        const char* name;
        std::function<void()> make;
        FileRefusal refusal;
    } rows[] = {
        {"FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, FileRefusal::NotRegular},
        {"folder", [&] { std::filesystem::create_directory(path); }, FileRefusal::NotRegular},
        {"link to a device", [&] { std::filesystem::create_symlink("/dev/zero", path); }, FileRefusal::NotRegular},
        {"100 MB",
            [&] { std::filesystem::resize_file((TempProgramDir::writeNative(path, "a\tb\n"), path), 100 << 20); },
            FileRefusal::TooLarge},
        {"just under the limit",
            [&] {
                TempProgramDir::writeNative(path, "a\tb\n");
                std::filesystem::resize_file(path, kCannedRepliesMaxBytes);
            },
            FileRefusal::None},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(path);
        row.make();
        const CannedLoad load = loadCannedReplies(cannedRepliesPath());
        EXPECT_TRUE(load.found);
        EXPECT_EQ(load.refusal, row.refusal);
        EXPECT_EQ(load.bytes.empty(), row.refusal != FileRefusal::None);
    }
}

// The file as someone else wrote it is kept once, beside it, before the
// program first rewrites it; the program's own writes are not backed up.
TEST_F(TempProgramDirTest, CannedRepliesKeepTheFileAsItWasBeforeTheFirstRewrite)
{
    const std::string path = programDir.file("常用语.txt");
    const std::string backup = programDir.file("常用语.txt.bak");
    const std::string byHand = "a1\t你好\tHi\nb2\t再\xFF\tx\n";
    TempProgramDir::writeNative(path, byHand);

    CannedLoad load = loadCannedReplies(cannedRepliesPath());
    load.file.setReplies({{"a1", "你好", "Hi"}, {"c3", "谢谢", ""}});
    CannedSave saved = saveCannedReplies(cannedRepliesPath(), load.file, &load.bytes);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.backup, cannedBackupPath(cannedRepliesPath()));
    EXPECT_EQ(TempProgramDir::readNative(backup), byHand);
    EXPECT_EQ(TempProgramDir::readNative(path), "a1\t你好\tHi\nb2\t再\xFF\tx\nc3\t谢谢\n");

    // Our own file, rewritten: no new backup.
    load = loadCannedReplies(cannedRepliesPath());
    load.file.setReplies({{"a1", "你好", "Hi"}});
    saved = saveCannedReplies(cannedRepliesPath(), load.file, &load.bytes);
    ASSERT_TRUE(saved.ok);
    EXPECT_TRUE(saved.backup.empty());
    EXPECT_EQ(TempProgramDir::readNative(backup), byHand);

    // Edited by hand since: backed up again before the rewrite.
    TempProgramDir::writeNative(path, "x1\t手改\n");
    load = loadCannedReplies(cannedRepliesPath());
    load.file.setReplies({});
    ASSERT_TRUE(saveCannedReplies(cannedRepliesPath(), load.file, &load.bytes).ok);
    EXPECT_EQ(TempProgramDir::readNative(backup), "x1\t手改\n");

    // No room for the backup (a file size limit stands in for a full
    // disk): the file is not rewritten either.
    const std::string large(4000, 'x');
    TempProgramDir::writeNative(path, "big\t" + large + "\n");
    load = loadCannedReplies(cannedRepliesPath());
    load.file.setReplies({});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(saveCannedReplies(cannedRepliesPath(), load.file, &load.bytes).ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "saved without a backup";
    EXPECT_EQ(TempProgramDir::readNative(path), "big\t" + large + "\n");
}

// Approved texts in other languages follow the English as "tag=text"
// fields; a field of another form is someone else's and travels along.
TEST(CannedReplyFileTest, TranslationsIntoOtherLanguagesFollowTheEnglish)
{
    const std::string bytes = "ship\t今天发货\tIt ships today.\tes=Hoy se envía.\tpt-BR=Enviamos hoje.\n"
                              "wait\t请稍等\t\tar=يرجى الانتظار\n"
                              "odd\t奇怪\tOdd\tnote: mine\ten=Not here\tes=Uno\tes=Dos\tES=Tres\n";
    CannedReplyFile file = CannedReplyFile::parse(bytes);
    ASSERT_EQ(file.replies().size(), 3u);
    EXPECT_TRUE(file.unreadableLines().empty());

    const struct {
        std::size_t reply;
        const char* language;
        const char* approved; // null: none
    } cases[] = {
        {0, "en", "It ships today."}, {0, "es", "Hoy se envía."}, {0, "pt-BR", "Enviamos hoje."}, {0, "fr", nullptr},
        {1, "en", nullptr}, {1, "ar", "يرجى الانتظار"}, {2, "es", "Uno"}, // the first of a language counts
        {2, "en", "Odd"},                                                 // English is the third column, never "en="
    };
    for (const auto& c : cases) {
        const std::string* text = approvedText(file.replies()[c.reply], c.language);
        EXPECT_EQ(text ? *text : "(none)", c.approved ? c.approved : "(none)") << c.reply << " " << c.language;
    }
    EXPECT_EQ(
        file.replies()[2].otherFields, (std::vector<std::string>{"note: mine", "en=Not here", "es=Dos", "ES=Tres"}));
    EXPECT_EQ(file.serialize(), bytes) << "an unchanged file is written back as it was";

    // An edit writes the reply afresh: the English stays the third column,
    // the other languages and the foreign fields come after it.
    std::vector<CannedReply> replies = file.replies();
    setApprovedText(replies[0], "es", "");
    setApprovedText(replies[1], "en", "Please wait.");
    setApprovedText(replies[1], "fr", "Un instant.");
    replies[2].english = "Strange";
    file.setReplies(replies);
    EXPECT_EQ(file.serialize(),
        "ship\t今天发货\tIt ships today.\tpt-BR=Enviamos hoje.\n"
        "wait\t请稍等\tPlease wait.\tar=يرجى الانتظار\tfr=Un instant.\n"
        "odd\t奇怪\tStrange\tes=Uno\tnote: mine\ten=Not here\tes=Dos\tES=Tres\n");
    EXPECT_EQ(CannedReplyFile::parse(file.serialize()).replies(), replies);

    // Without an English the third column stays, empty, for old readers.
    CannedReply onlySpanish{"hola", "你好", ""};
    setApprovedText(onlySpanish, "es", "Hola");
    file.setReplies({onlySpanish});
    EXPECT_EQ(file.serialize(), "hola\t你好\t\tes=Hola\n");
    onlySpanish.translations[0].text = "Hola\tamigo";
    EXPECT_FALSE(cannedReplyProblem(onlySpanish).empty()) << "a tab would start a field";
}

TEST(CannedReplyFileTest, RepliesThatCannotBeSavedAreRefused)
{
    const struct {
        CannedReply reply;
        bool ok;
    } cases[] = {
        {{"ship2", "今天发货", "It ships today."}, true}, {{"", "今天发货", ""}, false},
        {{"a b", "今天发货", ""}, false}, {{"ship", "", "It ships today."}, false},
        {{"ship", "今天\n发货", ""}, false}, // would end the line in the file
        {{"ship", "今天发货", "It ships\r\ntoday."}, false}, {{"ship", "今天\t发货", ""}, false}, // would start a field
    };
    for (const auto& c : cases)
        EXPECT_EQ(cannedReplyProblem(c.reply).empty(), c.ok) << c.reply.code << " " << c.reply.chinese;
}

// A code the program makes must not collide with one that differs only in
// case: the file holds each code once, ignoring case.
TEST(CannedReplyFileTest, FreeCodeSkipsTakenCodesIgnoringCase)
{
    EXPECT_TRUE(sameCannedCode("Ship", "sHIP"));
    EXPECT_FALSE(sameCannedCode("ship", "ship2"));
    const struct {
        std::vector<std::string> codes;
        std::string expected;
    } cases[] = {
        {{}, "m1"},
        {{"M1", "m3"}, "m2"},
        {{"m1", "M2", "m10"}, "m3"},
    };
    for (const auto& c : cases) {
        std::vector<CannedReply> replies;
        for (const std::string& code : c.codes)
            replies.push_back({code, "中文", ""});
        EXPECT_EQ(freeCannedCode(replies), c.expected) << c.codes.size();
    }
}

TEST(CannedRankingTest, CodePrefixThenCodeThenText)
{
    const CannedReplyIndex index({
        {"refund", "退款三到五天到账", "Refunds arrive in 3-5 days."}, // 0
        {"thanks", "非常感谢", "Thank you."},                          // 1
        {"th2", "谢谢您", "Thanks a lot."},                            // 2
        {"path", "路径", "The way."},                                  // 3
        {"Track", "物流单号", "Your tracking number."},                // 4
        {"bye", "再见，谢谢", "Goodbye."},                             // 5
    });
    const struct {
        const char* query;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"th", {1, 2, 3}},                // prefixes in file order, then "path"
        {"TH", {1, 2, 3}},                // codes ignore case
        {"tr", {4}},                      // a code in capitals
        {"ank", {1, 2}},                  // in the English only, any case
        {"谢谢", {2, 5}},                 // committed Chinese
        {"a", {1, 3, 4, 0, 2}},           // codes holding it before texts holding it
        {"", {0, 1, 2, 3, 4, 5}},         // just "/": every reply
        {"zz", {}}, {"谢谢您thanks", {}}, // never across the Chinese and the English
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.match(c.query), c.expected) << c.query;
}

TEST(CannedRankingTest, QueryIsTheSlashWordBeforeTheCursor)
{
    const struct {
        const char* beforeCursor;
        std::optional<std::size_t> start;
        const char* query;
    } cases[] = {
        {"/th", 0, "th"},
        {"/", 0, ""},
        {"好的 /th", 7, "th"},
        {"好的\xE3\x80\x80/th", 9, "th"}, // after a full-width space
        {"、th", 0, "th"},                // Chinese punctuation mode
        {"/谢谢", 0, "谢谢"},
        {"ok 、xx", 3, "xx"},
        {"a/b", std::nullopt, ""},        // not after a space
        {"苹果、香蕉", std::nullopt, ""}, // a list of fruit
        {"/th ", std::nullopt, ""},       // the word is over
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const std::optional<CannedQuery> q = findCannedQuery(c.beforeCursor);
        ASSERT_EQ(q.has_value(), c.start.has_value()) << c.beforeCursor;
        if (q) {
            EXPECT_EQ(q->start, *c.start) << c.beforeCursor;
            EXPECT_EQ(q->text, c.query) << c.beforeCursor;
        }
    }
}

} // namespace
