#pragma once
// Makes a file or a directory unwritable while the object lives. The write
// bits are taken away; root ignores those, so for root the immutable
// attribute is set instead, or, on a file system without one, the path is
// bind-mounted read-only over itself. Either way writing, creating inside
// and renaming over it are refused. Destroy it before the directory that
// holds the path is removed.

#include <string>

namespace liaison::test {

class ReadOnlyPath {
public:
    explicit ReadOnlyPath(std::string path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    // False when none of the ways worked here (a write would still succeed).
    bool applied() const { return m_how != How::None; }

private:
    enum class How { None, ModeBits, Immutable, ReadOnlyMount };

    void undo();
    bool setImmutable(bool on) const;

    std::string m_path;
    How m_how = How::None;
    unsigned m_oldMode = 0;
};

} // namespace liaison::test
