#pragma once
// Which folder the program keeps its own files in: the chat logs under
// "聊天记录", "setting.ini", "me.txt", "you.txt", the written skin engine and
// the user's own "endpoints.ini". That is the program's folder when this
// process may write there (a build folder, an unpacked copy); otherwise, as
// for a copy installed for all users, the per-user data folder. The files
// the program ships (the sounds, a default "endpoints.ini") are read from the
// program's folder either way.

#include <string>

namespace liaison {

// The file that an installed copy carries beside the program. Its folder is
// never the working folder, also not for a user whose writes no permission
// stops (root): such a folder belongs to the package manager.
inline constexpr const char* kInstalledForAllUsersMarker = "installed-for-all-users";

// What the choice depends on (workingFolderFacts reads them for this process).
struct WorkingFolderFacts {
    std::string programFolder;          // the executable's folder
    bool programFolderWritable = false; // this process may create files in it
    bool installedForAllUsers = false;  // the marker file is in it
    std::string xdgDataHome;            // $XDG_DATA_HOME; "" when unset
    std::string home;                   // the user's home folder; "" when unknown
};

// "$XDG_DATA_HOME/liaison"; "<home>/.local/share/liaison" when XDG_DATA_HOME
// is unset, empty or not an absolute path (as the XDG base directories say);
// empty when there is no home either.
std::string userDataFolder(const std::string& xdgDataHome, const std::string& home);

// The program's folder when it is writable and not installed for all users;
// else the user data folder. With no user data folder to name, the program's
// folder after all.
std::string chooseWorkingFolder(const WorkingFolderFacts& facts);

// The facts for this process: $XDG_DATA_HOME; $HOME, else the password
// database; write permission on the program's folder for the effective ids
// (a read-only file system counts as not writable); the marker.
WorkingFolderFacts workingFolderFacts(const std::string& programFolder);

// Creates the folder and its missing parents, each new one private to the
// user (0700). True when the folder exists now.
bool makeFolderPath(const std::string& folder);

} // namespace liaison
