#include "text/platform/file_attributes.h"

#include <sys/stat.h>

namespace liaison::platform {

// POSIX file systems have no attribute bits to set: hiding is the leading
// "." of a name, which renaming would change. Succeeds when the file is there.
bool applyFileAttributes(const std::string& nativePath, unsigned /*bits*/)
{
    struct stat st {};
    return !nativePath.empty() && ::stat(nativePath.c_str(), &st) == 0;
}

bool isHiddenOrSystem(const std::string& /*nativeDir*/, const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace liaison::platform
