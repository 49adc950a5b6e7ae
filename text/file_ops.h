#pragma once
// Whole-file operations. Paths are GbkText ("/" and "\" both separate);
// they reach the file system as UTF-8 names of the same characters.
// Relative paths resolve in the current directory (the working folder).

#include "text/gbk_text.h"

namespace liaison {

// The UTF-8 file-system name of a path, "\" turned into "/" (a 0x5C that
// is the second byte of a two-byte character is not a separator).
std::string nativePath(const GbkText& path);

ByteBuffer readWholeFile(const GbkText& path);
GbkText readTextFile(const GbkText& path);
// Replaces the file atomically (temporary file in the same directory,
// flushed, renamed over the target): a failure leaves the old file whole.
// Never creates directories.
bool writeWholeFile(const GbkText& path, const ByteBuffer& data);
// The same for a file of secrets: created, and left, readable and writable
// by its owner alone (0600), whatever the replaced file allowed.
bool writePrivateFile(const GbkText& path, const ByteBuffer& data);
// Creates the directory chain of the path, then writeWholeFile.
bool writeFileWithDirs(const GbkText& path, const ByteBuffer& data);
bool createDirectory(const GbkText& path);
// True when a file or directory matches; "*" and "?" in the last component
// match as patterns.
bool fileExists(const GbkText& path);
// Bits 0x01 read-only, 0x02 hidden, 0x04 system, 0x20 archive.
bool setFileAttributes(const GbkText& path, unsigned bits);

} // namespace liaison
