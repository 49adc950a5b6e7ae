// The POSIX side of the working folder: the environment, the password
// database, permissions for the effective ids, mkdir.

#include "storage/working_folder.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace liaison {
namespace {

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string homeFolder()
{
    // HOME wins even when it differs from the password database. An unset or empty HOME falls back
    // to the entry for the effective user id, and if both fail the result is an empty string.
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        home = found->pw_dir;
    return home;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

WorkingFolderFacts workingFolderFacts(const std::string& programFolder)
{
    WorkingFolderFacts facts;
    facts.programFolder = programFolder;
    facts.programFolderWritable
        = !programFolder.empty() && ::faccessat(AT_FDCWD, programFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    const std::string marker = programFolder + "/" + kInstalledForAllUsersMarker;
    facts.installedForAllUsers = !programFolder.empty() && ::access(marker.c_str(), F_OK) == 0;
    facts.xdgDataHome = environmentValue("XDG_DATA_HOME");
    facts.home = homeFolder();
    return facts;
}

bool makeFolderPath(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (isFolder(folder))
        return true;
    // Every prefix that ends before a separator, then the whole path.
    for (std::size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // EEXIST is accepted for any kind of file, so this final check confirms that a folder is
    // really there.
    return isFolder(folder);
}

} // namespace liaison
