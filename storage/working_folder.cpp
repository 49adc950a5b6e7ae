/*
 * Chooses the working folder from the given facts: the program's folder, or a per-user XDG data
 * folder, falling back to the program's folder when no user folder can be named.
 */
#include "storage/working_folder.h"

namespace liaison {

std::string userDataFolder(const std::string& xdgDataHome, const std::string& home)
{
    // The slash check keeps "/data/" from becoming "/data//liaison".
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/')
        return xdgDataHome + (xdgDataHome.back() == '/' ? "" : "/") + "liaison";
    if (home.empty())
        return {};
    return home + (home.back() == '/' ? "" : "/") + ".local/share/liaison";
}

std::string chooseWorkingFolder(const WorkingFolderFacts& facts)
{
    if (facts.programFolderWritable && !facts.installedForAllUsers)
        return facts.programFolder;
    const std::string userFolder = userDataFolder(facts.xdgDataHome, facts.home);
    return userFolder.empty() ? facts.programFolder : userFolder;
}

} // namespace liaison
