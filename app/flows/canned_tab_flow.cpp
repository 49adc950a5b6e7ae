/*
 * Connects the canned replies page to the store. A store change refreshes the page unless it holds
 * edits; 翻译 runs the translate function on the job pool with the shared cancel token and fills the
 * English field; 保存 hands the page's list to the store. m_translating lets only one translation
 * run at a time.
 */
#include "app/flows/canned_tab_flow.h"

#include "app/flows/canned_reply_store.h"
#include "app/run_then_callback.h"
#include "app/window/canned_replies_page.h"
#include "text/codepage.h"
#include "text/diagnostic_log.h"

#include <QThreadPool>

namespace liaison {

CannedTabFlow::CannedTabFlow(CannedRepliesPage& page, CannedReplyStore& store, TranslateFunction translate,
    QThreadPool& jobs, std::shared_ptr<CancelToken> cancel, QObject* parent)
    : QObject(parent)
    , m_page(page)
    , m_store(store)
    , m_translate(std::move(translate))
    , m_jobs(jobs)
    , m_cancel(std::move(cancel))
{
    connect(&m_page, &CannedRepliesPage::translateRequested, this, &CannedTabFlow::translate);
    connect(&m_page, &CannedRepliesPage::saveRequested, this, &CannedTabFlow::save);
    connect(&m_store, &CannedReplyStore::changed, this, &CannedTabFlow::onStoreChanged);
    m_page.showReplies(m_store.replies());
    m_page.setNotice(m_store.notice());
}

void CannedTabFlow::onStoreChanged()
{
    // Unsaved edits win: the page keeps them and only gets a notice, and the next save writes the
    // page's list over the file.
    if (m_page.modified()) {
        m_page.setNotice(QStringLiteral("常用语.txt 已在别处修改；本页有未保存的修改，保存时以本页为准"));
        return;
    }
    m_page.showReplies(m_store.replies());
    m_page.setNotice(m_store.notice());
}

void CannedTabFlow::translate(const QString& chinese)
{
    if (m_translating)
        return;
    const QString text = chinese.trimmed();
    if (text.isEmpty()) {
        m_page.setNotice(QStringLiteral("请先填写中文"));
        return;
    }
    // Set before the job starts and cleared in the callback, so requests made while it runs are
    // dropped at the top.
    m_translating = true;
    m_page.setTranslating(true);
    runThenCallback(
        m_jobs, this,
        [source = utf8ToGbk(text.toStdString()), translate = m_translate, cancel = m_cancel] {
            return translate(source, TranslationDirection::ChineseToEnglish, cancel);
        },
        [this](const TranslationResult& result) {
            m_translating = false;
            m_page.setTranslating(false);
            if (!result.ok()) {
                m_page.setNotice(QString::fromStdString(gbkToUtf8(failureNotice(result))));
                return;
            }
            m_page.setEnglishField(QString::fromStdString(gbkToUtf8(result.text)));
            m_page.setNotice(QStringLiteral("英文由 %1 翻译，请核对后点“修改”或“添加”，再保存")
                                 .arg(QString::fromStdString(gbkToUtf8(result.engine))));
        });
}

void CannedTabFlow::save()
{
    if (!m_store.save(m_page.replies())) {
        m_page.setNotice(QStringLiteral("保存失败：常用语.txt 无法写入，列表未改动"));
        return;
    }
    // The page is redrawn from the store, which now holds the list as parsed back from the bytes
    // just written.
    m_page.showReplies(m_store.replies());
    m_page.setNotice(QStringLiteral("已保存 %1 条常用语").arg(m_store.replies().size()));
    diag::info("canned", "canned replies saved");
}

} // namespace liaison
