/*
 * Tries, in order, ways to make the path unwritable and remembers in m_how which one worked, so
 * undo, also run by the destructor, reverses exactly that one. A non-root user has the write bits
 * cleared; root tries the immutable flag, then a read-only bind mount of the path over itself.
 */
#include "support/read_only_path.h"

#include <linux/fs.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace liaison::test {

ReadOnlyPath::ReadOnlyPath(std::string path)
    : m_path(std::move(path))
{
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0)
        return;
    if (::geteuid() != 0) {
        // 07555 keeps the setuid, setgid, sticky, read and execute bits and clears every write
        // bit, e.g. 0644 becomes 0444.
        if (::chmod(m_path.c_str(), st.st_mode & 07555) == 0) {
            m_how = How::ModeBits;
            m_oldMode = st.st_mode & 07777;
        }
    } else if (setImmutable(true)) {
        m_how = How::Immutable;
    } else if (::mount(m_path.c_str(), m_path.c_str(), nullptr, MS_BIND, nullptr) == 0) {
        m_how = How::ReadOnlyMount;
        // A bind mount keeps the source's flags, so read-only takes a second remount; if that
        // fails, the plain bind is detached.
        if (::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount2(m_path.c_str(), MNT_DETACH);
            m_how = How::None;
        }
    }
    // Trust only what the kernel says about writing: access() for root
    // still refuses an immutable file or a read-only mount.
    if (m_how != How::None && ::access(m_path.c_str(), W_OK) == 0)
        undo();
}

ReadOnlyPath::~ReadOnlyPath()
{
    undo();
}

void ReadOnlyPath::undo()
{
    switch (m_how) {
    case How::None: break;
    case How::ModeBits: ::chmod(m_path.c_str(), m_oldMode); break;
    case How::Immutable: setImmutable(false); break;
    case How::ReadOnlyMount: ::umount2(m_path.c_str(), MNT_DETACH); break;
    }
    m_how = How::None;
}

bool ReadOnlyPath::setImmutable(bool on) const
{
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

} // namespace liaison::test
