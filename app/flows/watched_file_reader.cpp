/*
 * Wraps a file watch whose settled signal calls reload(), keeping one read at a time.
 */
#include "app/flows/watched_file_reader.h"

#include "app/flows/file_watch.h"

namespace liaison {

WatchedFileReader::WatchedFileReader(const GbkText& path, QObject& owner)
    : m_watch(new FileWatch(path, &owner))
{
    QObject::connect(m_watch, &FileWatch::settled, &owner, [this] { reload(); });
}

void WatchedFileReader::reload()
{
    m_watch->watch();
    // However many changes arrive during a read, one more read follows it.
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    m_startRead();
}

void WatchedFileReader::watch()
{
    m_watch->watch();
}

} // namespace liaison
