// The working folder: the program's folder when it may write there, else the
// per-user data folder.

#include "storage/working_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace liaison;
using liaison::test::TempProgramDir;
using liaison::test::TempProgramDirTest;

namespace {

namespace fs = std::filesystem;

struct ChoiceCase {
    const char* name;
    WorkingFolderFacts facts;
    std::string expected;
};

void PrintTo(const ChoiceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChooseWorkingFolderTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseWorkingFolderTest, Chooses)
{
    EXPECT_EQ(chooseWorkingFolder(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Facts, ChooseWorkingFolderTest,
    ::testing::Values(
        // A build folder or an unpacked copy: nothing changes.
        ChoiceCase{"WritableProgramFolder", {"/work/build/bin", true, false, "/x/data", "/home/op"}, "/work/build/bin"},
        ChoiceCase{
            "ReadOnlyUsesXdgDataHome", {"/usr/lib/liaison", false, false, "/x/data", "/home/op"}, "/x/data/liaison"},
        ChoiceCase{
            "XdgDataHomeWithSlash", {"/usr/lib/liaison", false, false, "/x/data/", "/home/op"}, "/x/data/liaison"},
        ChoiceCase{
            "XdgDataHomeUnset", {"/usr/lib/liaison", false, false, "", "/home/op"}, "/home/op/.local/share/liaison"},
        // Relative values are invalid for the XDG base directories: ignored.
        ChoiceCase{"XdgDataHomeRelative", {"/usr/lib/liaison", false, false, "data", "/home/op"},
            "/home/op/.local/share/liaison"},
        // Root may write anywhere; the installed copy's folder stays the
        // package manager's all the same.
        ChoiceCase{"InstalledForAllUsersButWritable", {"/usr/lib/liaison", true, true, "", "/root"},
            "/root/.local/share/liaison"},
        ChoiceCase{"NowhereElseToGo", {"/usr/lib/liaison", false, false, "", ""}, "/usr/lib/liaison"}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets or unsets an environment variable for one test.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(TempProgramDirTest, FactsOfAWritableFolderAndTheEnvironment)
{
    ScopedEnvironment xdg("XDG_DATA_HOME", "/x/data");
    ScopedEnvironment home("HOME", "/home/op");
    const WorkingFolderFacts facts = workingFolderFacts(programDir.path());
    EXPECT_EQ(facts.programFolder, programDir.path());
    EXPECT_TRUE(facts.programFolderWritable);
    EXPECT_FALSE(facts.installedForAllUsers);
    EXPECT_EQ(facts.xdgDataHome, "/x/data");
    EXPECT_EQ(facts.home, "/home/op");
    EXPECT_EQ(chooseWorkingFolder(facts), programDir.path());
}

TEST_F(TempProgramDirTest, FactsWithoutXdgDataHome)
{
    ScopedEnvironment xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnvironment home("HOME", "/home/op");
    TempProgramDir::writeNative(programDir.file(kInstalledForAllUsersMarker), "");
    const WorkingFolderFacts facts = workingFolderFacts(programDir.path());
    EXPECT_TRUE(facts.installedForAllUsers);
    EXPECT_EQ(facts.xdgDataHome, "");
    EXPECT_EQ(chooseWorkingFolder(facts), "/home/op/.local/share/liaison");
}

// Whether workingFolderFacts finds `folder` writable, asked by a process
// whose write permission the folder's mode bits decide: this one, or, for
// root (whose writes no mode bits stop), a child that gave up root.
bool writableForAnOrdinaryUser(const std::string& folder)
{
    if (::geteuid() != 0)
        return workingFolderFacts(folder).programFolderWritable;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return true;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        char answer = 'x';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            answer = workingFolderFacts(folder).programFolderWritable ? 'w' : 'r';
        (void)!::write(pipeEnds[1], &answer, 1);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char answer = 'x';
    (void)!::read(pipeEnds[0], &answer, 1);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_NE(answer, 'x') << "the child could not take an ordinary user's ids";
    return answer == 'w';
}

TEST_F(TempProgramDirTest, AReadOnlyFolderIsNotWritable)
{
    // Every user may reach the folder; only the write bits differ.
    const std::string open = programDir.file("open");
    const std::string closed = programDir.file("closed");
    ASSERT_EQ(::chmod(programDir.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    ASSERT_EQ(::mkdir(closed.c_str(), 0555), 0);
    EXPECT_TRUE(writableForAnOrdinaryUser(open));
    EXPECT_FALSE(writableForAnOrdinaryUser(closed));
}

TEST_F(TempProgramDirTest, MakeFolderPathCreatesPrivateParents)
{
    const std::string folder = programDir.file("data/share/liaison");
    ASSERT_TRUE(makeFolderPath(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    struct stat st {};
    ASSERT_EQ(::stat(programDir.file("data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "others may look into the user's data";
    // There already: fine. Under a file: no.
    EXPECT_TRUE(makeFolderPath(folder));
    TempProgramDir::writeNative(programDir.file("plain"), "x");
    EXPECT_FALSE(makeFolderPath(programDir.file("plain/liaison")));
    EXPECT_FALSE(makeFolderPath(""));
}

} // namespace
