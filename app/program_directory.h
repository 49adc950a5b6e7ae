#pragma once
// The directory that holds the program file. It is the current directory
// for the whole run: every relative path of the program resolves there.

#include <string>

namespace liaison {

// The directory of the running executable, without a trailing separator.
std::string programDirectory();
// Makes it the current directory; false when that failed.
bool enterProgramDirectory();

} // namespace liaison
