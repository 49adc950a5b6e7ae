#include "support/temp_program_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace liaison::test {

namespace fs = std::filesystem;

// Creates a unique directory with mkdtemp under the system temp directory and makes it the current
// directory. The destructor returns to the old directory, adds owner permissions to every entry
// and removes the tree, with errors going into error codes and not thrown.
TempProgramDir::TempProgramDir()
{
    std::error_code ec;
    m_previous = fs::current_path(ec).string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the new path.
    std::string pattern = (fs::temp_directory_path(ec) / "liaison-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (::chdir(m_path.c_str()) != 0)
        throw std::runtime_error("chdir into the temporary directory failed");
}

TempProgramDir::~TempProgramDir()
{
    // The (void)! discards chdir's result without an unused-result warning.
    if (!m_previous.empty())
        (void)!::chdir(m_previous.c_str());
    std::error_code ec;
    // A test may have left read-only entries; make them removable first.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Symlinks are skipped so that the permission change cannot reach a target outside the
        // directory.
        if (!it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempProgramDir::file(std::string_view relative) const
{
    return m_path + "/" + std::string(relative);
}

std::string TempProgramDir::readNative(const std::string& nativePath)
{
    std::ifstream in(nativePath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempProgramDir::writeNative(const std::string& nativePath, std::string_view bytes)
{
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool TempProgramDir::existsNative(const std::string& nativePath)
{
    std::error_code ec;
    // symlink_status makes a dangling symlink count as existing.
    return fs::exists(fs::symlink_status(nativePath, ec));
}

} // namespace liaison::test
