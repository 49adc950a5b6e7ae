#include "app/flows/canned_reply_store.h"

#include "text/diagnostic_log.h"
#include "text/file_ops.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

namespace liaison {

namespace {

QString fileName(const GbkText& path)
{
    return QDir::current().absoluteFilePath(QString::fromStdString(nativePath(path)));
}

QString noticeOf(const CannedReplyFile& file)
{
    QStringList parts;
    if (file.readAsGbk())
        parts << QStringLiteral("常用语.txt 不是 UTF-8 文件，已按 GBK 读取；修改保存后将写为 UTF-8");
    if (!file.unreadableLines().empty()) {
        QStringList numbers;
        for (const int line : file.unreadableLines())
            numbers << QString::number(line);
        parts << QStringLiteral("常用语.txt 第 %1 行无法读取（缺少制表符、没有代码或代码重复），已原样保留")
                     .arg(numbers.join(QStringLiteral("、")));
    }
    return parts.join(QStringLiteral("。"));
}

} // namespace

CannedReplyStore::CannedReplyStore(GbkText path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_watcher = new QFileSystemWatcher(this);
    // An editor saves by writing a new file and renaming it over the old
    // one: the folder says so, and the file's own watch is gone by then.
    // Several events come for one save; the file is read once they settle.
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(100);
    connect(m_settle, &QTimer::timeout, this, &CannedReplyStore::reload);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_settle, qOverload<>(&QTimer::start));
    reload();
}

void CannedReplyStore::watch()
{
    const QString file = fileName(m_path);
    const QString folder = QFileInfo(file).absolutePath();
    if (!m_watcher->directories().contains(folder))
        m_watcher->addPath(folder);
    if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
        m_watcher->addPath(file);
}

void CannedReplyStore::reload()
{
    watch();
    const bool found = fileExists(m_path);
    ByteBuffer bytes = found ? readWholeFile(m_path) : ByteBuffer();
    if (m_loaded && found == m_lastFound && bytes == m_lastBytes)
        return; // another file of the folder changed, or our own save
    m_loaded = true;
    m_lastFound = found;
    m_lastBytes = std::move(bytes);
    m_file = CannedReplyFile::parse(m_lastBytes);
    m_index = CannedReplyIndex(m_file.replies());
    const QString notice = noticeOf(m_file);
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
    CannedReplyFile file = m_file;
    file.setReplies(std::move(replies));
    const ByteBuffer bytes = file.serialize();
    if (!writeWholeFile(m_path, bytes)) {
        diag::warning("canned", "canned replies file could not be written");
        return false;
    }
    // The saved file is what is on disk now: no reload for our own write.
    m_file = CannedReplyFile::parse(bytes);
    m_lastBytes = bytes;
    m_lastFound = true;
    m_index = CannedReplyIndex(m_file.replies());
    m_notice = noticeOf(m_file);
    watch();
    emit changed();
    return true;
}

} // namespace liaison
