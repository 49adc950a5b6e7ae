#pragma once
// The canned replies of this run: "常用语.txt" in the working folder, read
// at start() and again whenever it changes on disk, and written when the
// operator saves the list. UI thread only; the reads run as jobs on the
// pool given (a large file or a slow disk never holds the window), and a
// file over kCannedRepliesMaxBytes is refused, unread.

#include "app/flows/watched_file_reader.h"
#include "storage/canned_ranking.h"
#include "storage/canned_replies.h"

#include <QObject>
#include <QString>

class QThreadPool;

namespace liaison {

class CannedReplyStore : public QObject {
    Q_OBJECT
public:
    // Reads the file on `jobs`, which outlives the store, from start() on;
    // the list is empty until `changed` says it is in.
    CannedReplyStore(GbkText path, QThreadPool& jobs, QObject* parent = nullptr);

    // Reads the file, and watches it from now on. Once.
    void start() { m_reader.reload(); }

    const CannedReplyIndex& index() const { return m_index; }
    const std::vector<CannedReply>& replies() const { return m_index.replies(); }

    // Whether the file has been read (or found missing) once.
    bool loaded() const { return m_loaded; }

    // Writes the list, keeping the file's other lines. False, with the
    // list unchanged, when the file cannot be written, is not read yet, or
    // was refused (then it is never written over).
    bool save(std::vector<CannedReply> replies);

    // What the operator should know about the file (unreadable lines, read
    // as GBK); empty when nothing.
    QString notice() const { return m_notice; }

signals:
    // The list changed: read again from disk, or saved.
    void changed();

private:
    struct Read;
    void adopt(Read read);

    GbkText m_path;
    bool m_refused = false; // the file was not read: never written
    GbkText m_backup;       // the backup made this run, if any
    CannedReplyFile m_file;
    CannedReplyIndex m_index;
    ByteBuffer m_lastBytes;
    bool m_lastFound = false;
    bool m_loaded = false;
    QString m_notice;
    WatchedFileReader m_reader;
};

} // namespace liaison
