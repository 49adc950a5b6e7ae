/*
 * Tests the file helpers that take GBK paths. They cover reading whole files or text, reading and
 * opening only regular files under a size limit, and replacing a file's whole content. They also
 * cover writing with parent directories created, creating a directory, matching wildcard patterns,
 * and setting attributes. The FileOps fixture works in a temporary program directory, and its put,
 * readBack and onDisk helpers go through TempProgramDir's native calls rather than the code under
 * test. Calls that might block run in a forked child with a time limit, and a file size limit in a
 * child makes a write fail partway.
 */
#include "support/read_only_path.h"
#include "support/temp_program_dir.h"
#include "text/codepage.h"
#include "text/file_ops.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace liaison {
namespace {

namespace fs = std::filesystem;
using test::TempProgramDir;

class FileOps : public test::TempProgramDirTest {
protected:
    std::string readBack(const std::string& relative) const
    {
        return TempProgramDir::readNative(programDir.file(relative));
    }
    void put(const std::string& relative, std::string_view bytes) const
    {
        TempProgramDir::writeNative(programDir.file(relative), bytes);
    }
    bool onDisk(const std::string& relative) const { return TempProgramDir::existsNative(programDir.file(relative)); }
    // Names in a directory, to see that no temporary file is left behind.
    std::set<std::string> entries(const std::string& relative = ".") const
    {
        std::set<std::string> names;
        // Every expected entry set names each file, so a temporary file left by a write would show
        // up as an extra name.
        for (const auto& e : fs::directory_iterator(programDir.file(relative)))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(FileOps, ReadingGivesTheExactBytesOrNothing)
{
    put("nul.bin", std::string("a\0b", 3));
    put("nul-first.bin", std::string("\0ab", 3));
    put("empty.txt", "");
    put("crlf.txt", "x\r\ny\r\n");
    fs::create_directory(programDir.file("dir"));
    ::mkfifo(programDir.file("fifo").c_str(), 0600);
    const struct {
        const char* path;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"nul.bin", std::string("a\0b", 3), "a"},
        {"nul-first.bin", std::string("\0ab", 3), ""},
        {"empty.txt", "", ""},
        {"crlf.txt", "x\r\ny\r\n", "x\r\ny\r\n"},
        {"missing.txt", "", ""},
        {"dir", "", ""},
        {"fifo", "", ""}, // no writer: must not block
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // readWholeFile returns the exact bytes, NULs included, while readTextFile stops at the
        // first NUL, so "a\0b" gives "a" and a leading NUL gives empty text. A missing file, a
        // directory, a FIFO and an empty path all give empty results.
        EXPECT_EQ(readWholeFile(GbkText(c.path)), c.bytes);
        EXPECT_EQ(readTextFile(GbkText(c.path)).bytes(), c.text);
    }
}

// Runs `work` in a child process: true when it ended within the limit (a
// call that blocks for ever fails the test instead of hanging it).
template <typename Work> bool endsWithin(Work work, int seconds)
{
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    // seconds * 20 polls of 50 ms make up the limit; a child that exits nonzero or dies by a
    // signal also counts as false.
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(50000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

// Only regular files are read or opened, whatever has the name; nothing
// waits on a FIFO or a device, and a file over the limit is not read.
TEST_F(FileOps, OnlyRegularFilesAreOpened)
{
    put("plain.txt", "abc");
    fs::create_directory(programDir.file("dir"));
    ::mkfifo(programDir.file("fifo").c_str(), 0600);
    fs::create_symlink(programDir.file("plain.txt"), programDir.file("link-to-plain"));
    fs::create_symlink(programDir.file("fifo"), programDir.file("link-to-fifo"));
    // /dev/zero reached through a link never ends, so a reader that did not check the file type
    // would run forever.
    fs::create_symlink("/dev/zero", programDir.file("device"));
    { // sparse: no disk space taken
        const int fd = ::open(programDir.file("big").c_str(), O_WRONLY | O_CREAT, 0600);
        // ftruncate to 100 MiB makes a sparse file larger than the 20 MiB limit below, giving
        // TooLarge without writing any data.
        ASSERT_EQ(::ftruncate(fd, 100 * 1024 * 1024), 0);
        ::close(fd);
    }
    const struct {
        const char* name;
        FileRefusal refusal;
        std::string bytes;
    } rows[] = {
        {"plain.txt", FileRefusal::None, "abc"},
        {"link-to-plain", FileRefusal::None, "abc"},
        {"missing", FileRefusal::Missing, ""},
        {"dir", FileRefusal::NotRegular, ""},
        {"fifo", FileRefusal::NotRegular, ""},
        {"link-to-fifo", FileRefusal::NotRegular, ""},
        {"device", FileRefusal::NotRegular, ""}, // endless
        {"big", FileRefusal::TooLarge, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = programDir.file(row.name);
        FileRead read;
        // The child only proves the call returns within five seconds; its result dies with the
        // child, so the call is repeated here to check the result.
        EXPECT_TRUE(endsWithin([&] { read = readRegularFile(path, 20 * 1024 * 1024); }, 5));
        read = readRegularFile(path, 20 * 1024 * 1024);
        EXPECT_EQ(read.refusal, row.refusal) << describeRefusal(read);
        EXPECT_EQ(read.bytes, row.bytes);
    }
    // Opening for writing: a FIFO with no reader, and one with a reader.
    for (const bool withReader : {false, true}) {
        SCOPED_TRACE(withReader ? "FIFO with a reader" : "FIFO");
        // Opening the read end with O_NONBLOCK returns without waiting for a writer, so the test
        // itself cannot block here.
        const int reader = withReader ? ::open(programDir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK) : -1;
        EXPECT_TRUE(endsWithin(
            [&] { ::_exit(openRegularFile(programDir.file("fifo"), O_WRONLY | O_APPEND | O_CREAT, 0600) < 0 ? 0 : 1); },
            5));
        if (reader >= 0)
            ::close(reader);
    }
    // A regular file still opens for writing with the same call.
    EXPECT_GE(openRegularFile(programDir.file("plain.txt"), O_WRONLY | O_APPEND), 0);
}

TEST_F(FileOps, WriteReplacesTheWholeFile)
{
    put("me.txt", "a much longer old content");
    EXPECT_TRUE(writeWholeFile(GbkText("me.txt"), "new"));
    EXPECT_EQ(readBack("me.txt"), "new");

    EXPECT_TRUE(writeWholeFile(GbkText("empty.txt"), ""));
    EXPECT_TRUE(onDisk("empty.txt"));
    EXPECT_EQ(readBack("empty.txt"), "");

    const std::string binary("\0\xFF\r\n", 4);
    EXPECT_TRUE(writeWholeFile(GbkText("bin"), binary));
    EXPECT_EQ(readWholeFile(GbkText("bin")), binary);
    // Only the three written files remain, so no temporary file is left behind.
    EXPECT_EQ(entries(), (std::set<std::string>{"me.txt", "empty.txt", "bin"}));
}

TEST_F(FileOps, WriteFailsWithoutTouchingAnything)
{
    fs::create_directory(programDir.file("dir"));
    put("dir/keep", "kept");
    // An empty path, a missing parent and a directory each fail; the missing parent is not created
    // and the directory's contents are untouched.
    EXPECT_FALSE(writeWholeFile(GbkText(), "x"));
    EXPECT_FALSE(writeWholeFile(GbkText("missing/f.txt"), "x"));
    EXPECT_FALSE(onDisk("missing"));
    EXPECT_FALSE(writeWholeFile(GbkText("dir"), "x"));
    EXPECT_EQ(readBack("dir/keep"), "kept");
    EXPECT_EQ(entries(), (std::set<std::string>{"dir"}));
}

TEST_F(FileOps, WriteKeepsPermissionsAndLinks)
{
    put("setting.ini", "old");
    ::chmod(programDir.file("setting.ini").c_str(), 0640);
    ASSERT_TRUE(writeWholeFile(GbkText("setting.ini"), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(programDir.file("setting.ini").c_str(), &st), 0);
    // Masking off the type bits compares the permission bits alone: the rewritten file must still
    // be 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    put("real.txt", "old");
    fs::create_symlink("real.txt", programDir.file("link.txt"));
    ASSERT_TRUE(writeWholeFile(GbkText("link.txt"), "through"));
    // Writing through a symlink changes the target's content and leaves the link itself as a link.
    EXPECT_TRUE(fs::is_symlink(programDir.file("link.txt")));
    EXPECT_EQ(readBack("real.txt"), "through");
}

TEST_F(FileOps, WriteRefusedOnAReadOnlyFileLeavesIt)
{
    put("ro.txt", "old");
    const test::ReadOnlyPath readOnly(programDir.file("ro.txt"));
    // When ReadOnlyPath cannot apply read-only protection, the test is skipped rather than
    // reporting a result it cannot check.
    if (!readOnly.applied())
        GTEST_SKIP() << "cannot make a file read-only here (root on a file system without the immutable "
                        "attribute, and no bind mounts)";
    EXPECT_FALSE(writeWholeFile(GbkText("ro.txt"), "new"));
    EXPECT_EQ(readBack("ro.txt"), "old");
    EXPECT_EQ(entries(), (std::set<std::string>{"ro.txt"}));
}

TEST_F(FileOps, WriteThatFailsPartWayLeavesTheOldFileWhole)
{
    const std::string old(3000, 'o');
    put("you.txt", old);
    // A child process with a file size limit stands in for a full disk.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ turns exceeding RLIMIT_FSIZE into a failed write instead of killing the
        // child; 1000 bytes is below both the old 3000 and the new 5000.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = writeWholeFile(GbkText("you.txt"), std::string(5000, 'n'));
        ::_exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 0 from the child means writeWholeFile reported failure.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
    // The old 3000 bytes must survive whole with no leftover entry, so the failed write must not
    // have cut the original file.
    EXPECT_EQ(readBack("you.txt"), old);
    EXPECT_EQ(entries(), (std::set<std::string>{"you.txt"}));
}

TEST_F(FileOps, WriteWithDirsCreatesTheChain)
{
    const struct {
        const char* name;
        GbkText path;
        std::string nativeFile; // UTF-8, as the file system shows it
    } cases[] = {
        {"chat log", gbk("聊天记录/2019年3月7日.txt"), "聊天记录/2019年3月7日.txt"},
        {"same directory again", gbk("聊天记录/2019年3月8日.txt"), "聊天记录/2019年3月8日.txt"},
        {"file name inside a directory name", GbkText("x.txt/x.txt"), "x.txt/x.txt"},
        {"backslashes", GbkText("a\\b\\c.txt"), "a/b/c.txt"},
        {"mixed separators", GbkText("m/n\\o.txt"), "m/n/o.txt"},
        {"doubled separator", GbkText("d//e.txt"), "d/e.txt"},
        {"no directory", GbkText("plain.txt"), "plain.txt"},
        {"absolute", GbkText(programDir.file("abs/deep/f.txt")), "abs/deep/f.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Slashes and backslashes both separate, a doubled separator adds no empty level, and an
        // absolute path is used as given; writing into an existing directory must also succeed.
        writeFileWithDirs(c.path, "data");
        EXPECT_EQ(readBack(c.nativeFile), "data");
    }
    // Both dated files end up in the one shared directory.
    EXPECT_EQ(entries("聊天记录"), (std::set<std::string>{"2019年3月7日.txt", "2019年3月8日.txt"}));
}

TEST_F(FileOps, BackslashAsSecondByteIsPartOfTheName)
{
    // 0x95 0x5C is one character; its 0x5C must not split the path.
    const GbkText name("\x95\\");
    const std::string native = gbkToUtf8(name);
    // The native name must hold no backslash, which shows the trail byte was read as part of the
    // character.
    ASSERT_EQ(native.find('\\'), std::string::npos);
    // Only the later backslash separates, so the name becomes a directory holding f.txt.
    writeFileWithDirs(name + GbkText("\\f.txt"), "in");
    EXPECT_EQ(readBack(native + "/f.txt"), "in");
    EXPECT_TRUE(writeWholeFile(name + GbkText(".txt"), "flat"));
    EXPECT_EQ(readBack(native + ".txt"), "flat");
}

TEST_F(FileOps, CreateDirectory)
{
    EXPECT_TRUE(createDirectory(gbk("聊天记录")));
    EXPECT_TRUE(fs::is_directory(programDir.file("聊天记录")));
    put("聊天记录/keep", "kept");
    // A second createDirectory on an existing directory returns false and keeps its contents; a
    // missing parent is not created, and an empty path fails.
    EXPECT_FALSE(createDirectory(gbk("聊天记录")));
    EXPECT_EQ(readBack("聊天记录/keep"), "kept");
    EXPECT_FALSE(createDirectory(GbkText("no/parent")));
    EXPECT_FALSE(createDirectory(GbkText()));
    EXPECT_FALSE(onDisk("no"));
}

TEST_F(FileOps, FileExistsWithPatterns)
{
    put("chat.mp3", "x");
    put("[ab].txt", "x");
    put(".hidden", "x");
    fs::create_directory(programDir.file("dir"));
    fs::create_directory(programDir.file("empty"));
    put("dir/a1.txt", "x");
    const struct {
        const char* path;
        bool exists;
    } cases[] = {
        {"chat.mp3", true},
        {"dir", true},
        {"dir/", true},
        {"dir\\a1.txt", true},
        {"missing", false},
        {"", false},
        {"*.mp3", true},
        {"*.wav", false},
        {"dir/a?.txt", true},
        {"dir/a??.txt", false},
        {"[ab].txt", true},
        {"[ab]*", true},
        {"a.txt", false},
        {".hid*", true},
        {"empty/*", false},
        {"missing/*", false},
    };
    // Brackets are literal rather than classes: "[ab]*" matches only the file named "[ab].txt",
    // and "a.txt" is not found. A trailing slash still names the directory, "?" matches exactly
    // one character, and a pattern in an empty or missing directory matches nothing.
    for (const auto& c : cases)
        EXPECT_EQ(fileExists(GbkText(c.path)), c.exists) << c.path;
}

TEST_F(FileOps, SetFileAttributesNeedsTheFile)
{
    put("SkinH_EL.dll", "x");
    // 0x02 is passed as the attribute value: success leaves the content unchanged, and a missing
    // file gives false.
    EXPECT_TRUE(setFileAttributes(GbkText("SkinH_EL.dll"), 0x02));
    EXPECT_EQ(readBack("SkinH_EL.dll"), "x");
    EXPECT_FALSE(setFileAttributes(GbkText("missing.dll"), 0x02));
}

TEST(NativePath, ConvertsSeparatorsAndCodePage)
{
    // nativePath converts the code page to UTF-8 and backslashes to slashes; forward slashes pass
    // through unchanged.
    EXPECT_EQ(nativePath(gbk("聊天记录\\a.txt")), "聊天记录/a.txt");
    EXPECT_EQ(nativePath(GbkText("a/b")), "a/b");
}

} // namespace
} // namespace liaison
