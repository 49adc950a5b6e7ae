#pragma once
// One file of the working folder watched for changes on disk: `settled`
// comes once a burst of changes is over (an editor's save is several
// events), also when the file appears, goes or is replaced by a rename.
// It never reads the file: the owner does, off the UI thread. UI thread
// only.

#include "text/gbk_text.h"

#include <QObject>

class QFileSystemWatcher;
class QTimer;

namespace liaison {

class FileWatch : public QObject {
    Q_OBJECT
public:
    explicit FileWatch(const GbkText& path, QObject* parent = nullptr);

    // Watches the file again: call after each read, since a file replaced by
    // a rename is a new file the old watch never sees.
    void watch();

signals:
    void settled();

private:
    QString m_file;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};

} // namespace liaison
