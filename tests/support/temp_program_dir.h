#pragma once
// A fresh temporary directory that serves as the program's directory: it is
// the current directory from construction to destruction, then removed with
// everything in it, and the previous current directory is restored.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace liaison::test {

class TempProgramDir {
public:
    TempProgramDir();
    ~TempProgramDir();
    TempProgramDir(const TempProgramDir&) = delete;
    TempProgramDir& operator=(const TempProgramDir&) = delete;

    // Absolute path of the directory (native, UTF-8).
    const std::string& path() const { return m_path; }
    // Absolute native path of a name inside it ("a/b.txt").
    std::string file(std::string_view relative) const;

    // Helpers on native paths, for checking what landed on disk.
    static std::string readNative(const std::string& nativePath);
    static void writeNative(const std::string& nativePath, std::string_view bytes);
    static bool existsNative(const std::string& nativePath);

private:
    std::string m_path;
    std::string m_previous;
};

// A fixture for tests that work in a TempProgramDir.
class TempProgramDirTest : public ::testing::Test {
protected:
    TempProgramDir programDir;
};

} // namespace liaison::test
