/*
 * Offers canned replies while the operator types a query into the input line. Each text, cursor or
 * store change reruns update, which finds the query before the cursor, matches it against the
 * store's index and shows up to kMaxRows rows. Enter, Tab or a click replaces the query with the
 * reply's Chinese text in one edit. The insert is remembered with the box's revision, so
 * localTranslation gives the approved translation while the input stays untouched.
 */
#include "app/flows/canned_typing_flow.h"

#include "app/controls/edit_box.h"
#include "app/controls/reply_popup.h"
#include "app/flows/canned_reply_store.h"
#include "text/codepage.h"
#include "translate/translation_panes.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace liaison {

namespace {

// More rows than this help no one: the operator types on instead.
constexpr std::size_t kMaxRows = 100;

QString rowText(const CannedReply& reply)
{
    QString text = QString::fromStdString(reply.code) + QStringLiteral("  ") + QString::fromStdString(reply.chinese);
    if (!reply.english.empty())
        text += QStringLiteral("  ·  ") + QString::fromStdString(reply.english);
    return text;
}

} // namespace

CannedTypingFlow::CannedTypingFlow(CannedReplyStore& store, EditBox& inputBox, QWidget* window)
    : QObject(nullptr)
    , m_store(store)
    , m_inputBox(inputBox)
    , m_line(qobject_cast<QLineEdit*>(inputBox.editor()))
    , m_popup(new ReplyPopup(window))
{
    // Installed after the box's own filter, so it sees the keys first and
    // Enter on the list never reaches the send.
    m_line->installEventFilter(this);
    connect(m_line, &QLineEdit::textChanged, this, &CannedTypingFlow::update);
    connect(m_line, &QLineEdit::cursorPositionChanged, this, &CannedTypingFlow::update);
    connect(m_popup, &ReplyPopup::rowChosen, this, &CannedTypingFlow::insert);
    connect(&m_store, &CannedReplyStore::changed, this, &CannedTypingFlow::update);
    connect(&m_store, &CannedReplyStore::changed, this, &CannedTypingFlow::sayNotice);
    sayNotice();
}

void CannedTypingFlow::sayNotice()
{
    const QString notice = m_store.notice();
    // Each distinct notice is shown once; the same notice after a reload is not repeated.
    if (notice.isEmpty() || notice == m_said)
        return;
    m_said = notice;
    // Marks that the notice now sits in the placeholder, so update clears it once the line has
    // text.
    m_placeholder = true;
    m_inputBox.setPlaceholder(utf8ToGbk(notice.toStdString() + "（见“常用语”页）"));
}

bool CannedTypingFlow::listOpen() const
{
    return m_popup->isVisible();
}

bool CannedTypingFlow::closeListOnEscape()
{
    if (!listOpen())
        return false;
    // Remembering the query's start keeps the list closed for this query while the operator types
    // on; update forgets it once no query remains before the cursor.
    m_dismissedAt = m_queryStart;
    close();
    return true;
}

void CannedTypingFlow::close(bool released)
{
    const bool wasOpen = m_popup->isVisible();
    m_popup->hide();
    m_shown.clear();
    // insert passes false, so releaseInput is not called while the query is being replaced.
    if (wasOpen && released && m_panes)
        m_panes->releaseInput();
}

void CannedTypingFlow::attachPanes(TranslationPanes& panes, std::function<std::string()> customerLanguage)
{
    m_panes = &panes;
    panes.addLocalTranslation([this, language = std::move(customerLanguage)](
                                  const GbkText& input) { return localTranslation(input, language()); });
    // A "/" search typed into the input goes to no engine until the list
    // closes; closed without an insert, the input is translated as it is.
    panes.setInputHold([this] { return holdsInput(); });
}

int CannedTypingFlow::queryStart(const std::string& before, std::optional<CannedQuery>* query) const
{
    std::optional<CannedQuery> found = findCannedQuery(before);
    // findCannedQuery gives a byte offset into the UTF-8 text; the length of the decoded prefix
    // turns it into a QString index, so a start of 3 bytes after "你" becomes index 1.
    const int start
        = found ? static_cast<int>(QString::fromUtf8(before.data(), static_cast<qsizetype>(found->start)).size()) : -1;
    if (query)
        *query = std::move(found);
    return start;
}

bool CannedTypingFlow::holdsInput() const
{
    if (m_inserting)
        return false;
    std::optional<CannedQuery> query;
    const int start = queryStart(m_line->text().left(m_line->cursorPosition()).toStdString(), &query);
    // A query dismissed with Escape or left by moving the focus is not held, so it is translated
    // as typed.
    if (start < 0 || start == m_dismissedAt || start == m_leftAt)
        return false;
    return !m_store.index().match(query->text).empty();
}

void CannedTypingFlow::update()
{
    if (m_inserting)
        return;
    if (m_placeholder && !m_line->text().isEmpty()) {
        m_placeholder = false; // said; the 常用语 page keeps saying it
        m_inputBox.setPlaceholder(GbkText());
    }
    std::optional<CannedQuery> query;
    const int start = queryStart(m_line->text().left(m_line->cursorPosition()).toStdString(), &query);
    if (start < 0) {
        // With no query before the cursor, both dismissals are forgotten, so a new query at the
        // same position opens the list again.
        m_dismissedAt = -1;
        m_leftAt = -1;
        close();
        return;
    }
    m_queryStart = start;
    if (m_queryStart == m_dismissedAt || m_queryStart == m_leftAt) {
        close();
        return;
    }
    std::vector<std::size_t> matches = m_store.index().match(query->text);
    if (matches.empty()) {
        close();
        return;
    }
    // Only the first kMaxRows matches are shown; m_shown keeps the store index behind each row so
    // that insert can map a row back.
    if (matches.size() > kMaxRows)
        matches.resize(kMaxRows);
    QStringList rows;
    for (const std::size_t i : matches)
        rows << rowText(m_store.replies()[i]);
    m_shown = std::move(matches);
    m_popup->showRows(rows, &m_inputBox);
}

void CannedTypingFlow::insert(int row)
{
    // The row comes from a click or the current row, which can be -1; rows outside m_shown are
    // ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown.size())
        return;
    const CannedReply& reply = m_store.replies()[m_shown[static_cast<std::size_t>(row)]];
    const QString chinese = QString::fromStdString(reply.chinese);
    Inserted inserted{utf8ToGbk(reply.chinese), utf8ToGbk(reply.english), 0, reply};
    const int start = m_queryStart;
    close(false);

    // One edit, so one undo brings the "/code" back.
    m_inserted = inserted;
    // m_inserting makes the update slots fired by this edit return at once, so the list does not
    // reopen on the new text.
    m_inserting = true;
    m_line->setSelection(start, m_line->cursorPosition() - start);
    m_line->insert(chinese);
    m_inserting = false;
    m_dismissedAt = -1;
    // The revision is taken after the edit, so any later change to the line makes localTranslation
    // decline.
    m_inserted->revision = m_inputBox.revision();
}

std::optional<LocalTranslation> CannedTypingFlow::localTranslation(
    const GbkText& input, std::string_view language) const
{
    // Only the exact text last inserted qualifies, and only when the reply has an approved text
    // for the customer's language.
    if (!m_inserted || input != m_inserted->chinese)
        return std::nullopt;
    const std::string* approved = approvedText(m_inserted->reply, language);
    if (!approved)
        return std::nullopt;
    // Any change after the insert, even one that comes back to the same
    // text, hands the input to the engines.
    if (!m_inserting && m_inputBox.revision() != m_inserted->revision)
        return std::nullopt;
    return LocalTranslation{utf8ToGbk(*approved), "常用语"_gbk};
}

bool CannedTypingFlow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_line && event->type() == QEvent::FocusOut) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // The list itself never takes the focus; anything else ends it, and
        // the search typed so far is the input's again until the focus is back.
        if (focus->reason() != Qt::PopupFocusReason && listOpen()) {
            m_leftAt = m_queryStart;
            close();
        }
    }
    if (watched == m_line && event->type() == QEvent::FocusIn)
        m_leftAt = -1;
    if (watched != m_line || event->type() != QEvent::KeyPress || !listOpen())
        return QObject::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up: m_popup->moveCurrent(-1); return true;
    case Qt::Key_Down: m_popup->moveCurrent(+1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Consuming Tab too keeps the focus on the line after the insert.
    case Qt::Key_Tab: insert(m_popup->currentRow()); return true;
    default: return QObject::eventFilter(watched, event);
    }
}

} // namespace liaison
