#pragma once
// The operating system's part in keeping one copy of the program per data
// folder: a folder private to the user for the copy's socket, a lock that
// the first copy holds for its whole life (the system drops it when the
// process ends, however it ends, so it is never stale), and the client that
// hands a running copy one request. Blocking, bounded calls for start-up,
// before any window or application object exists.

#include <memory>
#include <string>

namespace liaison {

// $XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may
// enter; else "<temporary folder>/liaison-<uid>", made private (0700) and
// checked to be this user's own real folder (not a link); else, when
// another user or a link holds that name, "<fallbackParent>/.liaison-<uid>"
// checked the same way. `note` says why a place was passed over (for the
// log); empty, with the reason in `why`, when none can be trusted.
std::string privateRuntimeFolder(const std::string& fallbackParent, std::string* why, std::string* note);

// This user's numeric id, as text: part of the socket's name.
std::string currentUserId();

// The longest socket path the system takes.
std::size_t maxSocketPathLength();

class CopyLock {
public:
    ~CopyLock();
    CopyLock(const CopyLock&) = delete;
    CopyLock& operator=(const CopyLock&) = delete;

    enum class Result { Taken, Held, Failed };
    // Takes the lock file's exclusive lock without waiting. Held: another
    // live process has it. Failed: the file cannot be opened (`why` says).
    static std::unique_ptr<CopyLock> tryTake(const std::string& path, Result* result, std::string* why);

private:
    explicit CopyLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd;
};

enum class RequestResult {
    Answered,   // the copy said "ok"
    NoListener, // nothing listens at the path (none, or not yet)
    NoAnswer,   // connected, but no "ok" in time
};
// Sends "<word>\n" and waits at most `timeoutMs` in all, the connection
// included, for "ok\n". Only a socket is connected to, never a link.
RequestResult sendCopyRequest(const std::string& socketPath, const std::string& word, int timeoutMs);

} // namespace liaison
