#pragma once
// A file of the working folder read on a pool at each reload() and again
// whenever it changes on disk, one read at a time: a change while a read
// is under way asks for one more read once that one is taken in. The
// owner says what a read does (on the pool) and takes each result (on its
// own thread); nothing is read before the first reload(). UI thread only.

#include "app/run_then_callback.h"

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <utility>

namespace liaison {

class FileWatch;
class GbkText;

class WatchedFileReader {
public:
    // `read` runs on `pool`, which outlives the reader, and returns what it
    // read; `take` gets that on `owner`'s thread, unless `owner` is gone.
    // The reader is a member of `owner`.
    template <typename Read, typename Take>
    WatchedFileReader(const GbkText& path, QThreadPool& pool, QObject& owner, Read read, Take take)
        : WatchedFileReader(path, owner)
    {
        m_startRead = [this, &pool, &owner, read = std::move(read), take = std::move(take)] {
            runThenCallback(pool, &owner, read, [this, take](auto result) {
                m_reading = false;
                take(std::move(result));
                if (m_readAgain) {
                    m_readAgain = false;
                    reload();
                }
            });
        };
    }
    WatchedFileReader(const WatchedFileReader&) = delete;
    WatchedFileReader& operator=(const WatchedFileReader&) = delete;

    // Watches the file again and reads it, or, while a read is under way,
    // asks for one more after it.
    void reload();
    // Watches the file again without reading it: after the owner's own
    // write, which it has taken in already.
    void watch();

private:
    WatchedFileReader(const GbkText& path, QObject& owner);

    FileWatch* m_watch = nullptr; // a child of the owner
    std::function<void()> m_startRead;
    bool m_reading = false;   // a read is under way
    bool m_readAgain = false; // the file changed while it was
};

} // namespace liaison
