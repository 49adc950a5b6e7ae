#pragma once
// The program's diagnostic log, for support: one line per event, to stderr
// and, once opened, to a size-capped file. It never carries a message's
// text, a translation or a key; an account name is fine.
// Safe to call from any thread; a failing file write is dropped silently
// (the log must never take the program down).

#include <cstddef>
#include <string>
#include <string_view>

namespace liaison::diag {

enum class Level { Info, Warning };

// "2026-12-12 21:55:58.123 W relay: ..." to stderr and the open file.
void write(Level level, std::string_view area, std::string_view what);
inline void info(std::string_view area, std::string_view what)
{
    write(Level::Info, area, what);
}
inline void warning(std::string_view area, std::string_view what)
{
    write(Level::Warning, area, what);
}

// Sends later lines to `path` as well (UTF-8 file-system name). Once the
// file would grow past `capBytes` it is renamed to `path` + ".1" (the one
// old copy kept) and a new file is started.
void openFile(const std::string& path, std::size_t capBytes = 1024 * 1024);
// Back to stderr alone.
void closeFile();

// Whether lines also go to stderr; on by default (tests switch it off to
// keep their output readable).
void setEchoToStderr(bool on);

} // namespace liaison::diag
