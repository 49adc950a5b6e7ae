#pragma once
// The canned replies of this run: "常用语.txt" in the working folder, read
// at start and again whenever it changes on disk, and written when the
// operator saves the list. UI thread only; the file is small enough to
// read in one go (50,000 lines take a few milliseconds).

#include "storage/canned_ranking.h"
#include "storage/canned_replies.h"

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace liaison {

class CannedReplyStore : public QObject {
    Q_OBJECT
public:
    // Reads the file at once.
    explicit CannedReplyStore(GbkText path, QObject* parent = nullptr);

    const CannedReplyIndex& index() const { return m_index; }
    const std::vector<CannedReply>& replies() const { return m_index.replies(); }

    // Writes the list, keeping the file's other lines. False, with the
    // list unchanged, when the file cannot be written.
    bool save(std::vector<CannedReply> replies);

    // What the operator should know about the file (unreadable lines, read
    // as GBK); empty when nothing.
    QString notice() const { return m_notice; }

signals:
    // The list changed: read again from disk, or saved.
    void changed();

private:
    void reload();
    void watch();

    GbkText m_path;
    CannedReplyFile m_file;
    CannedReplyIndex m_index;
    ByteBuffer m_lastBytes;
    bool m_lastFound = false;
    bool m_loaded = false;
    QString m_notice;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
};

} // namespace liaison
