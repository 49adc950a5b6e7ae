#include "app/flows/file_watch.h"

#include "text/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace liaison {

FileWatch::FileWatch(const GbkText& path, QObject* parent)
    : QObject(parent)
    , m_file(QDir::current().absoluteFilePath(QString::fromStdString(nativePath(path))))
{
    m_watcher = new QFileSystemWatcher(this);
    // An editor saves by writing a new file and renaming it over the old
    // one: the folder says so, and the file's own watch is gone by then.
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(100);
    connect(m_settle, &QTimer::timeout, this, &FileWatch::settled);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
}

void FileWatch::watch()
{
    const QString folder = QFileInfo(m_file).absolutePath();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    if (QFileInfo::exists(m_file) && !m_watcher->files().contains(m_file))
        m_watcher->addPath(m_file);
}

} // namespace liaison
