#pragma once
// Whole-file operations. Paths are GbkText ("/" and "\" both separate);
// they reach the file system as UTF-8 names of the same characters.
// Relative paths resolve in the current directory (the working folder).

#include "text/gbk_text.h"

#include <cstddef>
#include <limits>
#include <string>

#include <sys/types.h>

namespace liaison {

// The UTF-8 file-system name of a path, "\" turned into "/" (a 0x5C that
// is the second byte of a two-byte character is not a separator).
std::string nativePath(const GbkText& path);

// Opens `nativePath` with `flags` (O_CLOEXEC, O_NOCTTY and O_NONBLOCK are
// added) and keeps it only when the descriptor is a regular file, so that a
// FIFO, a device or a socket by that name never blocks or feeds the caller.
// The descriptor is returned blocking again; -1 on failure, with errno set
// (EINVAL when something other than a regular file is there). Any thread.
int openRegularFile(const std::string& nativePath, int flags, mode_t mode = 0);

// Why a file was not read whole.
enum class FileRefusal {
    None,       // read
    Missing,    // no such file
    NotRegular, // a folder, FIFO, device or socket
    TooLarge,   // over the caller's limit: not read at all
    Failed,     // could not be opened or read (errno in `error`)
};
struct FileRead {
    ByteBuffer bytes;
    FileRefusal refusal = FileRefusal::None;
    int error = 0;
    bool ok() const { return refusal == FileRefusal::None; }
};
// Reads a regular file whole, refusing anything else and anything larger
// than `maxBytes`. An empty file is read (ok, no bytes).
FileRead readRegularFile(const std::string& nativePath, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
// The refusal in a few English words for the log ("is not a regular file").
std::string describeRefusal(const FileRead& read);

// Nothing for a missing, empty or refused file (see readRegularFile).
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
