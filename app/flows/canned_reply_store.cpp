/*
 * Keeps the canned replies read from one file. A WatchedFileReader runs the load and the index
 * build as a job, and adopt takes the result on the UI thread, dropping reads whose found flag,
 * refusal and bytes match the last ones, so only a real change emits changed. save writes through
 * saveCannedReplies, then takes its own serialized output as the new baseline; a refused file is
 * never written.
 */
#include "app/flows/canned_reply_store.h"

#include "text/diagnostic_log.h"
#include "text/file_ops.h"

#include <QStringList>

namespace liaison {

namespace {

QString noticeOf(const CannedReplyFile& file, const GbkText& backup)
{
    QStringList parts;
    // The parts are joined with a Chinese full stop, so no parts gives an empty notice.
    if (file.readAsGbk())
        parts << QStringLiteral("常用语.txt 不是 UTF-8 文件，已按 GBK 读取；修改保存后将写为 UTF-8");
    if (!file.unreadableLines().empty()) {
        QStringList numbers;
        for (const int line : file.unreadableLines())
            numbers << QString::number(line);
        parts << QStringLiteral(
            "常用语.txt 第 %1 行无法读取（不是 UTF-8 文字、缺少制表符、没有代码或代码重复），已原样保留")
                     .arg(numbers.join(QStringLiteral("、")));
    }
    if (!backup.empty())
        parts << QStringLiteral("原文件已备份为 %1").arg(QString::fromStdString(nativePath(backup)));
    return parts.join(QStringLiteral("。"));
}

QString refusalNotice(const CannedLoad& load)
{
    switch (load.refusal) {
    case FileRefusal::NotRegular:
        return QStringLiteral("常用语.txt 不是普通文件（可能是文件夹、管道或设备），未读取，也不会写入");
    case FileRefusal::TooLarge:
        return QStringLiteral("常用语.txt 超过 %1 MB，未读取，也不会写入").arg(kCannedRepliesMaxBytes / (1024 * 1024));
    default: return QStringLiteral("常用语.txt 无法读取，也不会写入");
    }
}

} // namespace

// What a read job hands back.
struct CannedReplyStore::Read {
    CannedLoad load;
    CannedReplyIndex index;
};

CannedReplyStore::CannedReplyStore(GbkText path, QThreadPool& jobs, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_reader(
          m_path, jobs, *this,
          [path = m_path] {
              // Runs on a pool thread and uses only the copied path, never the store's members.
              Read read;
              read.load = loadCannedReplies(path);
              read.index = CannedReplyIndex(read.load.file.replies());
              return read;
          },
          [this](Read read) { adopt(std::move(read)); })
{
}

void CannedReplyStore::adopt(Read read)
{
    CannedLoad& load = read.load;
    const bool refused = load.refusal != FileRefusal::None;
    if (m_loaded && load.found == m_lastFound && refused == m_refused && load.bytes == m_lastBytes)
        return; // another file of the folder changed, or our own save
    m_loaded = true;
    m_lastFound = load.found;
    m_refused = refused;
    // The bytes are kept so that a later save can pass them to saveCannedReplies as what the file
    // last held.
    m_lastBytes = std::move(load.bytes);
    m_file = std::move(load.file);
    m_index = std::move(read.index);
    if (refused) {
        diag::warning("canned", "canned replies file " + describeRefusal(FileRead{{}, load.refusal, load.error}));
        m_notice = refusalNotice(load);
        emit changed();
        return;
    }
    const QString notice = noticeOf(m_file, m_backup);
    // The warning is logged only when the notice differs from the last one, so repeated reloads of
    // the same flawed file log once.
    if (notice != m_notice && !notice.isEmpty()) {
        // Line numbers only: the lines themselves are the operator's text.
        std::string lines;
        for (const int line : m_file.unreadableLines())
            lines += (lines.empty() ? "" : ",") + std::to_string(line);
        diag::warning("canned",
            std::string("canned replies file") + (m_file.readAsGbk() ? " read as GBK;" : "")
                + (lines.empty() ? "" : " unreadable lines " + lines));
    }
    m_notice = notice;
    diag::info("canned", std::to_string(m_index.replies().size()) + " canned replies read");
    emit changed();
}

bool CannedReplyStore::save(std::vector<CannedReply> replies)
{
    // Before the first read there is no baseline, and a refused file must not be overwritten, so
    // both cases return false with m_file unchanged.
    if (!m_loaded || m_refused) {
        diag::warning("canned",
            m_loaded ? "canned replies file was refused; not written" : "canned replies not read yet; not written");
        return false;
    }
    CannedReplyFile file = m_file;
    file.setReplies(std::move(replies));
    // The last bytes read are passed only when the file existed at that read; otherwise null is
    // passed.
    const CannedSave saved = saveCannedReplies(m_path, file, m_lastFound ? &m_lastBytes : nullptr);
    // A backup can exist even when the write then fails, so it is recorded before ok is checked.
    if (!saved.backup.empty()) {
        m_backup = saved.backup;
        diag::info("canned", "canned replies file kept as it was in " + nativePath(saved.backup));
    }
    if (!saved.ok) {
        diag::warning("canned", "canned replies file could not be written");
        return false;
    }
    const ByteBuffer bytes = file.serialize();
    // The saved file is what is on disk now: no reload for our own write.
    m_file = CannedReplyFile::parse(bytes);
    // Setting the baseline to the written bytes means the watcher's reload of this same content
    // compares equal in adopt and returns early.
    m_lastBytes = bytes;
    m_lastFound = true;
    m_index = CannedReplyIndex(m_file.replies());
    m_notice = noticeOf(m_file, m_backup);
    m_reader.watch();
    emit changed();
    return true;
}

} // namespace liaison
