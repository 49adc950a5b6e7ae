/*
 * Reads the glossary file through a watched reader on the shared pool, puts its terms into the
 * shared span policy, and keeps the page's editor in step with the file. adopt() is the reader's
 * callback: it skips a load whose bytes match the last ones, treats any refusal but a missing file
 * as keeping the old terms, and never overwrites text the operator has changed in the editor.
 * save() builds the file bytes from the editor text and the last bytes, writes them on the pool,
 * and on success parses what was written, applies it and reloads the editor from it. m_bytes,
 * m_shown and the loaded, refused and saving flags are the state these share.
 */
#include "app/flows/glossary_flow.h"

#include "app/run_then_callback.h"
#include "app/window/canned_replies_page.h"
#include "text/diagnostic_log.h"
#include "text/file_ops.h"

#include <QStringList>
#include <QThreadPool>
#include <vector>

namespace liaison {

namespace {

// Every notice also says the file will not be written, which save() keeps by refusing while
// m_refused is set; the TooLarge limit is shown in whole MB by integer division.
QString refusalNotice(FileRefusal refusal)
{
    switch (refusal) {
    case FileRefusal::NotRegular:
        return QStringLiteral("术语表.txt 不是普通文件（可能是文件夹、管道或设备），未读取，也不会写入");
    case FileRefusal::TooLarge:
        return QStringLiteral("术语表.txt 超过 %1 MB，未读取，也不会写入").arg(kGlossaryMaxBytes / (1024 * 1024));
    default: return QStringLiteral("术语表.txt 无法读取，也不会写入");
    }
}

} // namespace

GlossaryFlow::GlossaryFlow(
    CannedRepliesPage& page, std::shared_ptr<SpanPolicy> spans, GbkText path, QThreadPool& jobs, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_spans(std::move(spans))
    , m_path(std::move(path))
    , m_jobs(jobs)
    , m_reader(
          m_path, jobs, *this, [path = m_path] { return readGlossaryFile(path); },
          [this](GlossaryLoad load) { adopt(std::move(load)); })
{
    connect(&m_page, &CannedRepliesPage::glossarySaveRequested, this, &GlossaryFlow::save);
    m_page.setGlossaryNotice(QStringLiteral("正在读取术语表…"));
}

QString GlossaryFlow::noticeOf(const Glossary& glossary) const
{
    // With no unreadable lines the notice is just the count, or the empty-glossary text.
    if (glossary.unreadableLines.empty())
        return glossary.entries.empty() ? QStringLiteral("术语表为空")
                                        : QStringLiteral("术语表共 %1 条").arg(glossary.entries.size());
    QStringList numbers;
    for (const int line : glossary.unreadableLines)
        numbers << QString::number(line);
    return QStringLiteral(
        "术语表共 %1 条；第 %2 行无法读取（不是 UTF-8 文字、没有术语、第三列起不是“语言=译法”或术语重复），已原样保留")
        .arg(glossary.entries.size())
        .arg(numbers.join(QStringLiteral("、")));
}

void GlossaryFlow::apply(const Glossary& glossary)
{
    std::vector<GlossaryTerm> terms;
    terms.reserve(glossary.entries.size());
    for (const GlossaryEntry& entry : glossary.entries) {
        // Copies each entry into the policy's own term type, Chinese and English first, then each
        // per-language translation.
        GlossaryTerm term{entry.chinese, entry.english};
        for (const GlossaryTranslation& translation : entry.translations)
            term.translations.push_back({translation.language, translation.text});
        terms.push_back(std::move(term));
    }
    // Replaces the policy's whole term set at once.
    m_spans->setGlossary(std::move(terms));
    // Counts and line numbers only: the terms are the operator's text.
    std::string lines;
    for (const int line : glossary.unreadableLines)
        lines += (lines.empty() ? "" : ",") + std::to_string(line);
    diag::info("glossary",
        std::to_string(glossary.entries.size()) + " glossary terms in force"
            + (lines.empty() ? "" : "; unreadable lines " + lines));
}

void GlossaryFlow::show(const QString& text, bool editable)
{
    m_page.setGlossaryText(text, editable);
    // Kept as read back, so adopt's comparison with glossaryText() tells operator edits from
    // whatever the editor itself changed in the text it was given.
    m_shown = m_page.glossaryText(); // as the editor gives it back
}

void GlossaryFlow::adopt(GlossaryLoad load)
{
    // A missing file is not a refusal: it goes through the normal path with whatever glossary the
    // load carries, and save stays allowed.
    const bool refused = load.refusal != FileRefusal::None && load.refusal != FileRefusal::Missing;
    // After a refused read m_refused forces the next good load through even when its bytes equal
    // m_bytes, so terms, notice and editor come back.
    if (m_loaded && !refused && !m_refused && load.bytes == m_bytes)
        return; // another file of the folder changed, or our own save
    // What the editor shows of the file: anything else is the operator's
    // unsaved work, which a change on disk must not wipe out.
    const bool edited = m_loaded && m_page.glossaryText() != m_shown;
    const bool first = !m_loaded;
    m_loaded = true;
    if (refused) {
        // Warns on the first load or when a refusal follows a good read, not again for each
        // refused reread.
        if (!m_refused || first)
            diag::warning("glossary", "glossary file " + describeRefusal(FileRead{{}, load.refusal, load.error}));
        m_refused = true;
        m_refusalNotice = refusalNotice(load.refusal);
        // On the first load there are no earlier terms, so the suffix about them is left off.
        if (!first)
            m_refusalNotice += QStringLiteral("；仍按上次读取的术语翻译");
        // The old terms stay in m_spans; the editor is emptied and made read-only unless it holds
        // the operator's edits.
        if (!edited)
            show(QString(), false);
        m_page.setGlossaryNotice(m_refusalNotice);
        emit adopted();
        return;
    }
    m_refused = false;
    // Updated in the edited case too, so a later save builds its bytes against the file as it now
    // is on disk.
    m_bytes = std::move(load.bytes);
    apply(load.glossary);
    QString notice = noticeOf(load.glossary);
    if (edited)
        notice = QStringLiteral("术语表.txt 已在别处修改，新术语已生效；编辑框里是你未保存的修改，保存将以它为准。")
            + notice;
    else
        show(QString::fromStdString(glossaryEditorText(m_bytes)), true);
    m_page.setGlossaryNotice(notice);
    emit adopted();
}

void GlossaryFlow::save()
{
    // A save before the first load, during a refusal or while a write is under way does nothing;
    // only the refused case says why.
    if (!m_loaded || m_refused || m_saving) {
        if (m_refused)
            m_page.setGlossaryNotice(m_refusalNotice);
        return;
    }
    // m_bytes is passed so the new bytes are built against the file last read or written; bytes is
    // captured by value in both lambdas.
    const ByteBuffer bytes = glossaryFileBytes(m_page.glossaryText().toStdString(), m_bytes);
    m_saving = true;
    runThenCallback(
        m_jobs, this, [path = m_path, bytes] { return writeWholeFile(path, bytes); },
        [this, bytes](bool written) {
            m_saving = false;
            if (!written) {
                diag::warning("glossary", "glossary file could not be written");
                // On failure the editor keeps its text and the terms in force stay as they were.
                m_page.setGlossaryNotice(QStringLiteral("保存失败：术语表.txt 无法写入，术语未改动"));
                return;
            }
            // m_bytes becomes exactly what was written, so when the watcher reports our own write,
            // adopt finds equal bytes and skips it.
            m_bytes = bytes;
            const Glossary glossary = parseGlossary(m_bytes);
            apply(glossary);
            show(QString::fromStdString(glossaryEditorText(m_bytes)), true);
            m_page.setGlossaryNotice(QStringLiteral("已保存。") + noticeOf(glossary));
            emit adopted();
        });
}

} // namespace liaison
