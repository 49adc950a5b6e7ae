/*
 * Builds a timestamped line per event and, under the one mutex of a process-wide sink, writes it
 * to stderr and to an optional log file. openFile sets the file's path and cap and counts the
 * existing file's size as already used. write flushes after every line and, when the next line
 * would pass the cap, renames the file to path + ".1" and starts a new one. If the file cannot be
 * opened or reopened after rotation, file output stays off until openFile succeeds again.
 */
#include "text/diagnostic_log.h"

#include "text/file_ops.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace liaison::diag {

namespace {

// `size` counts the file's bytes since it was opened or rotated, and is compared against `cap`
// before each line.
struct Sink {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
    std::size_t cap = 0;
    std::size_t size = 0;
    bool echo = true;
};

Sink& sink()
{
    static Sink instance;
    return instance;
}

std::string stamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // Only the millisecond part of the epoch time is kept: 1234 ms gives 234, printed as ".234".
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(millis));
    return text;
}

std::size_t fileSize(const std::string& path)
{
    struct stat info {};
    // A failed stat counts as 0, so the file is treated as empty.
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// Only a regular file: a FIFO or a device by the log's name would block or
// swallow the lines. Nothing (no file log) when it is not one.
std::FILE* openLog(const std::string& path)
{
    const int fd = openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd < 0) {
        if (errno == EINVAL)
            std::fputs(("log: " + path + " is not a regular file; not written\n").c_str(), stderr);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "ab");
    if (!file)
        ::close(fd);
    return file;
}

// Under the sink's lock.
void rotate(Sink& s)
{
    std::fclose(s.file);
    // The rename overwrites any earlier ".1" copy, and its failure is ignored. The reopen then
    // appends to the same file.
    std::rename(s.path.c_str(), (s.path + ".1").c_str());
    s.file = openLog(s.path);
    s.size = 0;
}

} // namespace

void write(Level level, std::string_view area, std::string_view what)
{
    std::string line = stamp();
    line += level == Level::Warning ? " W " : " I ";
    line += area;
    line += ": ";
    line += what;
    line += '\n';

    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.echo)
        std::fwrite(line.data(), 1, line.size(), stderr);
    if (!s.file)
        return;
    // The `size > 0` check lets a line longer than the cap go into an empty file instead of
    // rotating on every write. With a cap of 100, a size of 90 and a 20-byte line, the file
    // rotates.
    if (s.size + line.size() > s.cap && s.size > 0) {
        rotate(s);
        if (!s.file)
            return;
    }
    if (std::fwrite(line.data(), 1, line.size(), s.file) == line.size())
        s.size += line.size();
    std::fflush(s.file);
}

void openFile(const std::string& path, std::size_t capBytes)
{
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.path = path;
    s.cap = capBytes;
    s.file = openLog(path);
    // The file is opened for appending, so lines already in it count toward the cap.
    s.size = s.file ? fileSize(path) : 0;
}

void closeFile()
{
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    if (s.file)
        std::fclose(s.file);
    s.file = nullptr;
}

void setEchoToStderr(bool on)
{
    Sink& s = sink();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

} // namespace liaison::diag
