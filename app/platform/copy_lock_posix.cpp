#include "app/platform/copy_lock.h"

#include <algorithm>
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

std::string privateRuntimeFolder(const std::string& fallbackParent, std::string* why, std::string* note)
{
    std::string reason;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsolute(runtime)) {
        if (privateFolderOfOurs(runtime, false, &reason))
            return runtime;
        *note = reason;
    }

    const char* tmp = std::getenv("TMPDIR");
    const std::string base = isAbsolute(tmp) ? std::string(tmp) : std::string("/tmp");
    // A folder or link someone else made first under these names is
    // refused below, never used or changed.
    const std::string candidates[] = {base + "/liaison-" + currentUserId(),
        fallbackParent.empty() ? std::string() : fallbackParent + "/.liaison-" + currentUserId()};
    for (const std::string& folder : candidates) {
        if (folder.empty())
            continue;
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            reason = folder + ": " + std::strerror(errno);
        else if (privateFolderOfOurs(folder, true, &reason))
            return folder;
        *note += (note->empty() ? "" : "; ") + reason;
    }
    *why = *note;
    return {};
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto msLeft = [&deadline] {
        return static_cast<int>(std::max<long long>(0,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count()));
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() > maxSocketPathLength())
        return RequestResult::NoListener;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    struct stat st {};
    if (lstat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return RequestResult::NoListener; // nothing there, or a link or file that no copy made

    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return RequestResult::NoListener;
    // Never a blocking connect: with the copy hung, its queue fills and a
    // blocking connect would wait until it runs again. A full queue
    // (EAGAIN) is tried again until the deadline; a stale socket file (its
    // copy was killed) refuses at once.
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            if (poll(&p, 1, msLeft()) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                break;
            close(fd);
            return RequestResult::NoAnswer;
        }
        if (errno != EAGAIN) {
            close(fd);
            return RequestResult::NoListener;
        }
        if (msLeft() == 0) {
            close(fd);
            return RequestResult::NoAnswer; // there, but not taking connections
        }
        poll(nullptr, 0, std::min(20, msLeft()));
    }
    const std::string line = word + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
        close(fd);
        return RequestResult::NoAnswer;
    }

    std::string answer;
    while (answer.size() < 16 && answer.find('\n') == std::string::npos) {
        const int left = msLeft();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return answer == "ok\n" ? RequestResult::Answered : RequestResult::NoAnswer;
}

} // namespace liaison
