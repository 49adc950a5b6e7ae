#pragma once
// Platform seam for the file attributes the file system may or may not have.

#include <string>

namespace liaison::platform {

// Applies the attribute bits (0x01 read-only, 0x02 hidden, 0x04 system,
// 0x20 archive) to a native path; true on success.
bool applyFileAttributes(const std::string& nativePath, unsigned bits);
// Whether a directory entry counts as hidden or system (left out of lists).
bool isHiddenOrSystem(const std::string& nativeDir, const std::string& name);

} // namespace liaison::platform
