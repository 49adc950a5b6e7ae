#pragma once
// The glossary of this run: "术语表.txt" in the working folder, read at
// start() and again whenever it changes on disk, on the 常用语 pool (a FIFO,
// a file too large or one that is not text never holds the window), its
// terms handed to the span policy the engines share (the chains then keep
// no answer made under the old terms), and shown on the 常用语 page for
// editing. 保存术语表 writes the page's text atomically on the same pool;
// lines the operator left alone go back byte for byte, and the terms take
// effect at once. A refused file is never written over; the terms last read
// stay in force. A change on disk while the operator has unsaved edits on
// the page puts the file's terms in force but leaves the edits in the
// editor, and says so. UI thread only.

#include "app/flows/watched_file_reader.h"
#include "storage/glossary.h"
#include "translate/span_guard.h"

#include <QObject>
#include <QString>
#include <memory>

class QThreadPool;

namespace liaison {

class CannedRepliesPage;

class GlossaryFlow : public QObject {
    Q_OBJECT
public:
    // `spans` is the policy every engine chain of the program shares;
    // `jobs` outlives the flow.
    GlossaryFlow(CannedRepliesPage& page, std::shared_ptr<SpanPolicy> spans, GbkText path, QThreadPool& jobs,
        QObject* parent = nullptr);

    // Reads the file, and watches it from now on. Once.
    void start() { m_reader.reload(); }

    bool loaded() const { return m_loaded; }
    void save();

signals:
    // The file was read, or written, and its terms are in force.
    void adopted();

private:
    void adopt(GlossaryLoad load);
    void apply(const Glossary& glossary);
    void show(const QString& text, bool editable);
    QString noticeOf(const Glossary& glossary) const;

    CannedRepliesPage& m_page;
    std::shared_ptr<SpanPolicy> m_spans;
    GbkText m_path;
    QThreadPool& m_jobs;
    ByteBuffer m_bytes; // the file as last read or written
    bool m_loaded = false;
    bool m_refused = false;
    QString m_refusalNotice;
    QString m_shown; // what the editor was last given
    bool m_saving = false;
    WatchedFileReader m_reader;
};

} // namespace liaison
