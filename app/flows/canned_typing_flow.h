#pragma once
// Canned replies in the input line. "/" (or "、") at the start of the line
// or after a space opens the list of matching replies over the input line;
// typing goes on filtering it, Up/Down move, Enter, Tab or a click put the
// reply's Chinese in place of the "/code", Esc closes the list and leaves
// the text. While the list is open Enter never sends.
//
// The input then holds exactly a reply: its approved English is the input's
// translation (localTranslation) until the input changes in any way.
// While the list is open, what follows the "/" is a search, not a reply:
// holdsInput() keeps it from the engines, and the panes are asked to
// translate the input when the list closes without an insert (Esc, the
// focus gone, the cursor moved).
// UI thread only.

#include "storage/canned_ranking.h"
#include "storage/canned_replies.h"
#include "translate/local_translation.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLineEdit;

namespace liaison {

class CannedReplyStore;
class EditBox;
class ReplyPopup;
class TranslationPanes;

class CannedTypingFlow : public QObject {
    Q_OBJECT
public:
    // The popup is a child of `window`. The store and the box outlive the flow.
    // Owned by the program, destroyed before the store and the window.
    CannedTypingFlow(CannedReplyStore& store, EditBox& inputBox, QWidget* window);

    bool listOpen() const;
    // Esc in the window: closes the list; false when none was open (the
    // window's own Esc applies).
    bool closeListOnEscape();
    // For the panes: the approved text of the reply just inserted in the
    // customer's language ("en": its English); none when it has no text in
    // that language, and the engines translate it.
    std::optional<LocalTranslation> localTranslation(const GbkText& input, std::string_view language = "en") const;
    // Whether the input as it stands opens the list (asked by the panes at
    // each change, before or after this flow hears of it).
    bool holdsInput() const;
    // The panes take an inserted reply's approved text in the customer's
    // language (asked of `customerLanguage` at each change) as the input's
    // translation, and hold the input while the list is open. The panes
    // outlive the flow or are detached first.
    void attachPanes(TranslationPanes& panes, std::function<std::string()> customerLanguage);
    void detachPanes() { m_panes = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void insert(int row);
    // Hides the list; `released`: it closed without an insert.
    void close(bool released = true);
    // Where the list's "/" is, in characters; -1 when the text before the
    // cursor opens none.
    int queryStart(const std::string& before, std::optional<CannedQuery>* query = nullptr) const;
    // A problem with the file, said once in the empty input line.
    void sayNotice();

    CannedReplyStore& m_store;
    EditBox& m_inputBox;
    QLineEdit* m_line = nullptr;
    ReplyPopup* m_popup = nullptr;
    std::vector<std::size_t> m_shown; // the list's rows, as reply indices
    int m_queryStart = -1;            // where the "/" is, in characters
    int m_dismissedAt = -1;           // the "/" whose list Esc closed
    int m_leftAt = -1;                // the "/" whose list closed as the focus left
    TranslationPanes* m_panes = nullptr;

    // The reply inserted last, while the input holds it unchanged.
    struct Inserted {
        GbkText chinese;
        GbkText english;
        quint64 revision = 0;
        CannedReply reply = {}; // its texts in other languages
    };
    std::optional<Inserted> m_inserted;
    bool m_inserting = false;
    QString m_said;             // the notice said last
    bool m_placeholder = false; // the input line's placeholder is ours
};

} // namespace liaison
