#pragma once
// What the "常用语" page's buttons do beyond editing its list. 翻译 fills
// the English field from the engines, off the UI thread, for the operator
// to check before saving; 保存 writes the file, and the list of the input
// line follows at once. A change of the file on disk shows on the page
// unless the page holds unsaved changes, which are never thrown away.
// UI thread only.

#include "net/cancel_token.h"
#include "translate/translation_engine.h"

#include <QObject>
#include <memory>

class QThreadPool;

namespace liaison {

class CannedRepliesPage;
class CannedReplyStore;

class CannedTabFlow : public QObject {
    Q_OBJECT
public:
    // `translate` is the panes' engine chain; `jobs` runs it; `cancel` ends
    // it at shutdown. All outlive the flow.
    CannedTabFlow(CannedRepliesPage& page, CannedReplyStore& store, TranslateFunction translate, QThreadPool& jobs,
        std::shared_ptr<CancelToken> cancel, QObject* parent = nullptr);

    void translate(const QString& chinese);
    void save();

private:
    void onStoreChanged();

    CannedRepliesPage& m_page;
    CannedReplyStore& m_store;
    TranslateFunction m_translate;
    QThreadPool& m_jobs;
    std::shared_ptr<CancelToken> m_cancel;
    bool m_translating = false;
};

} // namespace liaison
