#pragma once
// The program's two folders. The program's own folder holds the executable
// and what it ships (the sounds, a default "endpoints.ini"). The working
// folder holds what it writes (storage/working_folder.h says which folder
// that is) and is the current directory for the whole run: every relative
// path of the program resolves there.

#include <string>

namespace liaison {

// The directory of the running executable, without a trailing separator.
std::string programDirectory();
// Chooses the working folder, creates it when missing and makes it the
// current directory. Returns it; when the chosen folder cannot be made or
// entered, the program's folder is entered instead (writes there may then
// fail, quietly, as every write of the program may); empty when even that
// failed.
std::string enterWorkingFolder();

} // namespace liaison
