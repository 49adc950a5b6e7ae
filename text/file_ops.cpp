#include "text/file_ops.h"

#include "text/codepage.h"
#include "text/diagnostic_log.h"
#include "text/platform/file_attributes.h"
#include "text/platform/unique_fd.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace liaison {

namespace {

const GbkText kSlash("/");
const GbkText kBackslash("\\");

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Splits a native path into its directory ("." when it has none) and its
// last component.
std::pair<std::string, std::string> splitNative(const std::string& native)
{
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return {".", native};
    return {slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1)};
}

// Opens a new, unique temporary file beside the target. Its name starts with
// "." so directory listings leave it out while it exists.
int openTempBeside(const std::string& dir, const std::string& name, std::string& tempPath, mode_t mode)
{
    static std::atomic<unsigned> counter{0};
    // Keep the temporary name within NAME_MAX however long the target's is,
    // cut between two UTF-8 characters.
    std::size_t cut = std::min<std::size_t>(name.size(), 200);
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    const std::string stem = name.substr(0, cut);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned n = counter.fetch_add(1);
        tempPath = dir + "/." + stem + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Position of the last "/" that is a character of its own, not the second
// byte of a two-byte unit (a four-byte character is two units whose second
// bytes are digits); npos when there is none.
std::size_t lastSeparator(std::string_view path)
{
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto b = static_cast<unsigned char>(path[i]);
        if (b >= 0x81 && b <= 0xFE)
            ++i;
        else if (path[i] == '/')
            last = i;
    }
    return last;
}

} // namespace

std::string nativePath(const GbkText& path)
{
    return gbkToUtf8(replaceText(path, kBackslash, kSlash));
}

int openRegularFile(const std::string& nativePath, int flags, mode_t mode)
{
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer (nor
    // one for writing for a reader); on a regular file it changes nothing.
    UniqueFd fd(::open(nativePath.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode));
    if (fd.get() < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status != -1)
        ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    return fd.release();
}

FileRead readRegularFile(const std::string& nativePath, std::size_t maxBytes)
{
    FileRead read;
    UniqueFd fd(openRegularFile(nativePath, O_RDONLY));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        read.error = errno;
        read.refusal = read.error == ENOENT                ? FileRefusal::Missing
            : read.error == EINVAL || read.error == EISDIR ? FileRefusal::NotRegular
                                                           : FileRefusal::Failed;
        return read;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        read.refusal = FileRefusal::TooLarge;
        return read;
    }
    read.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (;;) {
        if (got == read.bytes.size()) {
            // It may have grown since fstat: read on, within the limit.
            if (read.bytes.size() >= maxBytes)
                break;
            read.bytes.resize(std::min(maxBytes, read.bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd.get(), read.bytes.data() + got, read.bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            read.error = errno;
            read.refusal = FileRefusal::Failed;
            read.bytes.clear();
            return read;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    read.bytes.resize(got);
    return read;
}

std::string describeRefusal(const FileRead& read)
{
    switch (read.refusal) {
    case FileRefusal::None: return "read";
    case FileRefusal::Missing: return "does not exist";
    case FileRefusal::NotRegular: return "is not a regular file";
    case FileRefusal::TooLarge: return "is too large";
    case FileRefusal::Failed: break;
    }
    return std::string("could not be read: ") + std::strerror(read.error);
}

ByteBuffer readWholeFile(const GbkText& path)
{
    if (path.empty())
        return ByteBuffer();
    FileRead read = readRegularFile(nativePath(path));
    return read.ok() ? std::move(read.bytes) : ByteBuffer();
}

GbkText readTextFile(const GbkText& path)
{
    return bytesToText(readWholeFile(path));
}

namespace {

// A private file is created readable and writable by its owner alone and
// stays so, whatever the file it replaces allowed.
bool replaceFile(const GbkText& path, const ByteBuffer& data, bool privateFile)
{
    if (path.empty())
        return false;
    std::string target = nativePath(path);
    struct stat old {};
    bool existed = false;
    if (::lstat(target.c_str(), &old) == 0) {
        if (S_ISLNK(old.st_mode)) {
            // Replace the file the link points to, not the link itself.
            char* resolved = ::realpath(target.c_str(), nullptr);
            if (resolved) {
                target = resolved;
                std::free(resolved);
                existed = ::stat(target.c_str(), &old) == 0;
            }
        } else {
            existed = true;
        }
        // A file we may not write stays as it is, as a refused open would.
        if (existed && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
            errno = S_ISREG(old.st_mode) ? errno : EINVAL;
            return false;
        }
    }

    const auto [dir, name] = splitNative(target);
    std::string tempPath;
    UniqueFd fd(openTempBeside(dir, name, tempPath, privateFile ? 0600 : 0666));
    if (fd.get() < 0)
        return false;
    bool ok = writeAll(fd.get(), data.data(), data.size());
    if (ok && privateFile) {
        ok = ::fchmod(fd.get(), 0600) == 0; // the umask could only have narrowed it
    } else if (ok && existed) {
        // Keep the replaced file's permissions and, where we may, its owner.
        ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
        if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
    }
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.close() && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(tempPath.c_str());
        errno = error;
        return false;
    }
    // Make the rename itself durable; the new contents are already in place.
    UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return true;
}

bool writeFile(const GbkText& path, const ByteBuffer& data, bool privateFile)
{
    errno = 0;
    if (replaceFile(path, data, privateFile))
        return true;
    // The file's name, never its contents; the old file is still whole.
    const int error = errno;
    diag::warning("files",
        "could not write " + nativePath(path) + ": "
            + (error == EINVAL ? "not a regular file"
                    : error    ? std::strerror(error)
                               : "refused"));
    return false;
}

} // namespace

bool writeWholeFile(const GbkText& path, const ByteBuffer& data)
{
    return writeFile(path, data, false);
}

bool writePrivateFile(const GbkText& path, const ByteBuffer& data)
{
    return writeFile(path, data, true);
}

bool writeFileWithDirs(const GbkText& path, const ByteBuffer& data)
{
    // "\" and "/" both separate; replacing one by the other keeps every
    // byte's position, so the last separator is found in the normalised copy.
    const GbkText normalised = replaceText(path, kBackslash, kSlash);
    const std::size_t last = lastSeparator(normalised.view());
    if (last != std::string_view::npos) {
        const GbkText dirPart(normalised.view().substr(0, last + 1));
        GbkText prefix;
        bool firstComponent = true;
        for (const GbkText& component : splitText(dirPart, kSlash)) {
            prefix = firstComponent ? component : prefix + kSlash + component;
            firstComponent = false;
            createDirectory(prefix);
        }
    }
    return writeWholeFile(path, data);
}

bool createDirectory(const GbkText& path)
{
    if (path.empty())
        return false;
    return ::mkdir(nativePath(path).c_str(), 0777) == 0;
}

bool fileExists(const GbkText& path)
{
    if (path.empty())
        return false;
    const std::string native = nativePath(path);
    const auto [dir, name] = splitNative(native);
    if (name.find_first_of("*?") == std::string::npos) {
        struct stat st {};
        return ::lstat(native.c_str(), &st) == 0;
    }
    // Only "*" and "?" are wildcards; "[" and "\" match themselves.
    std::string pattern;
    for (const char c : name) {
        if (c == '[' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(d)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        if (::fnmatch(pattern.c_str(), entry->d_name, 0) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool setFileAttributes(const GbkText& path, unsigned bits)
{
    if (path.empty())
        return false;
    return platform::applyFileAttributes(nativePath(path), bits & 0x27u);
}

} // namespace liaison
