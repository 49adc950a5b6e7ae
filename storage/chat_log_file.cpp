#include "storage/chat_log_file.h"

#include "storage/chat_log.h"
#include "text/file_ops.h"
#include "text/platform/unique_fd.h"

#include <cerrno>
#include <charconv>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace liaison {
namespace {

long long nanoseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

bool writeAllAt(int fd, std::string_view data, off_t offset)
{
    while (!data.empty()) {
        const ssize_t n = ::pwrite(fd, data.data(), data.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

bool readAllAt(int fd, std::string& out, off_t offset)
{
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The record: "1 <offset> <length> <path length>\n", the log's path, then
// the entry. The first byte turns to '0' once the append is over, whatever
// its outcome; a '1' found at load means a crash came in between.
constexpr char kPending = '1';
constexpr char kOver = '0';

struct AppendRecord {
    GbkText path;
    off_t offset = 0;
    std::string entry;
};

std::string encodeRecord(const GbkText& path, off_t offset, std::string_view entry)
{
    std::string record;
    record.reserve(64 + path.size() + entry.size());
    record += kPending;
    record += ' ';
    record += std::to_string(offset);
    record += ' ';
    record += std::to_string(entry.size());
    record += ' ';
    record += std::to_string(path.size());
    record += '\n';
    record += path.bytes();
    record += entry;
    return record;
}

bool readNumber(std::string_view& text, long long& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value < 0)
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (text.empty() || (text.front() != ' ' && text.front() != '\n'))
        return false;
    text.remove_prefix(1);
    return true;
}

// A pending record, or nothing (none, over, or not readable as one).
bool decodePendingRecord(std::string_view bytes, AppendRecord& record)
{
    if (bytes.size() < 2 || bytes[0] != kPending || bytes[1] != ' ')
        return false;
    bytes.remove_prefix(2);
    long long offset = 0, entryLength = 0, pathLength = 0;
    if (!readNumber(bytes, offset) || !readNumber(bytes, entryLength) || !readNumber(bytes, pathLength))
        return false;
    if (static_cast<unsigned long long>(pathLength) + static_cast<unsigned long long>(entryLength) > bytes.size())
        return false;
    record.path = GbkText(bytes.substr(0, static_cast<std::size_t>(pathLength)));
    record.offset = static_cast<off_t>(offset);
    record.entry
        = std::string(bytes.substr(static_cast<std::size_t>(pathLength), static_cast<std::size_t>(entryLength)));
    return record.path.size() == static_cast<std::size_t>(pathLength);
}

void markRecordOver(int recordFd)
{
    // One byte in place: it cannot be torn. No flush needed: a lost '0'
    // leaves a record that load() finds the append whole against.
    (void)!::pwrite(recordFd, &kOver, 1, 0);
}

// Cuts the log back to where an interrupted append began, but only when
// what lies beyond is a piece of that very entry: bytes that anyone else
// wrote since stay.
void cutOffInterruptedAppend(const AppendRecord& record)
{
    UniqueFd fd(::open(nativePath(record.path).c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    const off_t end = record.offset + static_cast<off_t>(record.entry.size());
    if (st.st_size <= record.offset || st.st_size >= end)
        return; // nothing of it arrived, all of it did, or the file is another one now
    std::string tail(static_cast<std::size_t>(st.st_size - record.offset), '\0');
    if (!readAllAt(fd.get(), tail, record.offset) || record.entry.compare(0, tail.size(), tail) != 0)
        return;
    if (::ftruncate(fd.get(), record.offset) == 0)
        ::fdatasync(fd.get());
}

void finishInterruptedAppend()
{
    UniqueFd recordFd(::open(nativePath(appendRecordPath()).c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (recordFd.get() < 0 || ::fstat(recordFd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 2)
        return;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    AppendRecord record;
    if (!readAllAt(recordFd.get(), bytes, 0) || !decodePendingRecord(bytes, record))
        return;
    cutOffInterruptedAppend(record);
    markRecordOver(recordFd.get());
    ::fdatasync(recordFd.get());
}

// Writes the record of the coming append and flushes it, so that it is on
// disk before any byte of the entry can be.
bool writePendingRecord(int recordFd, const GbkText& path, off_t offset, std::string_view entry)
{
    return writeAllAt(recordFd, encodeRecord(path, offset, entry), 0) && ::fdatasync(recordFd) == 0;
}

} // namespace

GbkText appendRecordPath()
{
    return chatLogDirectory() + GbkText("/.append");
}

ChatLogFile::ChatLogFile(const Clock& clock)
    : m_clock(clock)
{
}

GbkText ChatLogFile::load()
{
    finishInterruptedAppend();
    const GbkText path = todayLogPath(m_clock);
    GbkText text(readWholeFile(path));
    remember(path);
    // A 0x00 ends a text early: then the file holds more than the text.
    if (m_known && m_written.size != static_cast<off_t>(text.size()))
        m_known = false;
    return text;
}

LogSave ChatLogFile::saveWhole(const GbkText& text)
{
    const GbkText path = todayLogPath(m_clock);
    if (!writeFileWithDirs(path, text.bytes())) {
        m_known = false;
        return LogSave::Failed;
    }
    remember(path);
    if (m_known && m_written.size != static_cast<off_t>(text.size()))
        m_known = false;
    return LogSave::Rewritten;
}

LogSave ChatLogFile::saveAdded(const GbkText& added, const std::function<GbkText()>& wholeText)
{
    if (m_known && m_written.path == todayLogPath(m_clock) && append(m_written, added))
        return LogSave::Appended;
    m_known = false;
    return saveWhole(wholeText());
}

void ChatLogFile::forget()
{
    m_known = false;
}

bool ChatLogFile::append(const Written& written, const GbkText& added)
{
    // No O_CREAT: a file that vanished is not the file written last.
    UniqueFd fd(::open(nativePath(written.path).c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_dev != written.device || st.st_ino != written.inode || st.st_size != written.size
        || nanoseconds(st.st_mtim) != written.modifiedNs || nanoseconds(st.st_ctim) != written.changedNs)
        return false;

    const std::string recordPath = nativePath(appendRecordPath());
    const bool recordIsNew = ::access(recordPath.c_str(), F_OK) != 0;
    UniqueFd recordFd(::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
    if (recordFd.get() < 0 || !writePendingRecord(recordFd.get(), written.path, written.size, added.view()))
        return false;
    if (recordIsNew) {
        // The record's name must survive a power cut as well as its bytes.
        UniqueFd directory(::open(nativePath(chatLogDirectory()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.get() >= 0)
            ::fsync(directory.get());
    }

    const bool entryOnDisk = writeAllAt(fd.get(), added.view(), written.size) && ::fdatasync(fd.get()) == 0;
    if (!entryOnDisk) {
        // A full disk can take part of the entry: give the part back. If
        // even that fails, the record stays pending for the next load.
        if (::ftruncate(fd.get(), written.size) == 0 && ::fdatasync(fd.get()) == 0)
            markRecordOver(recordFd.get());
        return false;
    }
    markRecordOver(recordFd.get());
    if (::fstat(fd.get(), &st) != 0)
        return false;
    m_written.size = st.st_size;
    m_written.modifiedNs = nanoseconds(st.st_mtim);
    m_written.changedNs = nanoseconds(st.st_ctim);
    return true;
}

void ChatLogFile::remember(const GbkText& path)
{
    struct stat st {};
    m_known = ::stat(nativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (!m_known)
        return;
    m_written = {path, st.st_dev, st.st_ino, st.st_size, nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

} // namespace liaison
