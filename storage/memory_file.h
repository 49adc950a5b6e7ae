#pragma once
// The file of the translation memory, "翻译记忆.txt" in the working folder:
// UTF-8, one pair a line, "Chinese<TAB>English<TAB>last used" with the time
// as ISO 8601 UTC ("2026-12-13T06:55:00Z"), the most recently used first.
// Inside a text a tab, a line break and a backslash are written "\t", "\n"
// (and "\r"), "\\". Written whole and atomically, readable by its owner
// alone: it holds chat text. Any thread; one caller per file at a time.

#include "storage/translation_memory.h"
#include "text/gbk_text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace liaison {

inline const char* const kMemoryFileName = "翻译记忆.txt"; // UTF-8

// The file of one customer language's memory: kMemoryFileName for English
// (an old file is English), "翻译记忆.<code>.txt" for another ("翻译记忆.es.txt").
// A code with anything but ASCII letters, digits and "-" gives English's.
std::string memoryFileNameFor(std::string_view language);

ByteBuffer formatMemoryFile(const std::vector<MemoryPair>& pairs);
// Nothing when a line is not three well-formed fields or the file is not
// UTF-8; empty lines and a leading byte-order mark are fine.
std::optional<std::vector<MemoryPair>> parseMemoryFile(const ByteBuffer& data);

struct MemoryFileLoad {
    std::vector<MemoryPair> pairs;
    // The name the unreadable file was moved to ("" when none was); the
    // program then starts with an empty memory and never writes over it.
    std::string setAsideAs;
    bool setAsideFailed = false; // unreadable and could not be moved: leave the file alone
    // Something other than a regular file has the name (a FIFO, a device, a
    // folder): never read, moved nor written over.
    bool notRegular = false;
};
// Reads `path` (UTF-8 file-system name); a missing file is an empty memory.
// An unreadable one is renamed to "<path>.unreadable-<YYYYMMDD-HHMMSS>" of
// `now` (seconds since the epoch). Never blocks on a FIFO or a device.
MemoryFileLoad loadMemoryFile(const std::string& path, std::int64_t now);
// False when the file could not be replaced; the old one is then whole.
bool saveMemoryFile(const std::string& path, const ByteBuffer& data);

} // namespace liaison
