#include "app/platform/copy_lock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace liaison {

namespace {

bool isAbsolute(const char* path)
{
    return path && path[0] == '/';
}

// A real folder (not a link to one) of this user's, private to it.
bool privateFolderOfOurs(const std::string& folder, bool makePrivate, std::string* why)
{
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        *why = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = folder + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *why = folder + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        if (!makePrivate || chmod(folder.c_str(), 0700) != 0) {
            *why = folder + " is open to other users";
            return false;
        }
    }
    return true;
}

} // namespace

std::string privateRuntimeFolder(std::string* why)
{
    std::string reason;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime) && privateFolderOfOurs(runtime, false, &reason))
        return runtime;

    const char* tmp = std::getenv("TMPDIR");
    const std::string base = isAbsolute(tmp) ? std::string(tmp) : std::string("/tmp");
    const std::string folder = base + "/liaison-" + currentUserId();
    // A folder someone else made first under this name is refused below,
    // never used or changed.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = folder + ": " + std::strerror(errno);
        return {};
    }
    if (!privateFolderOfOurs(folder, true, why))
        return {};
    return folder;
}

std::string currentUserId()
{
    return std::to_string(geteuid());
}

std::size_t maxSocketPathLength()
{
    return sizeof(sockaddr_un::sun_path) - 1;
}

CopyLock::~CopyLock()
{
    close(m_fd); // drops the lock
}

std::unique_ptr<CopyLock> CopyLock::tryTake(const std::string& path, Result* result, std::string* why)
{
    // Close-on-exec: a program this one starts (a browser, a file manager)
    // must not inherit the lock and keep it after this copy has ended.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *result = Result::Failed;
        *why = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            *result = Result::Held;
        } else {
            *result = Result::Failed;
            *why = path + ": " + std::strerror(error);
        }
        return nullptr;
    }
    *result = Result::Taken;
    return std::unique_ptr<CopyLock>(new CopyLock(fd));
}

RequestResult sendCopyRequest(const std::string& socketPath, const std::string& word, int timeoutMs)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() > maxSocketPathLength())
        return RequestResult::NoListener;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return RequestResult::NoListener;
    // A stale socket file (its copy was killed) refuses the connection at
    // once; so does a file that is no socket at all.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return RequestResult::NoListener;
    }
    const std::string line = word + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        close(fd);
        return RequestResult::NoAnswer;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string answer;
    while (answer.size() < 16 && answer.find('\n') == std::string::npos) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer == "ok\n" ? RequestResult::Answered : RequestResult::NoAnswer;
}

} // namespace liaison
