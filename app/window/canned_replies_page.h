#pragma once
// The "常用语" page: the list of canned replies (code, Chinese, English),
// the fields of the selected one, and the buttons that change the list.
// It holds the list being edited; nothing reaches the file before 保存.
// Beside the list, the glossary ("术语表.txt") as plain text, one term a
// line, with its own 保存术语表 ("glossaryEditor", "glossarySaveButton",
// "glossaryNoticeLabel").
// UI thread only. What 翻译 and 保存 do is the flows' (canned_tab_flow,
// glossary_flow).

#include "storage/canned_replies.h"

#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QAbstractItemModel;
class QPlainTextEdit;
class QTableView;

namespace liaison {

class CannedRepliesPage : public QWidget {
    Q_OBJECT
public:
    // Holds the list from the start; its table, fields and buttons are
    // built by build(), or when the page is first shown.
    explicit CannedRepliesPage(QWidget* parent);
    // Builds the table, fields and buttons once; later calls do nothing.
    void build();
    void setVisible(bool visible) override;

    // The list as saved; forgets unsaved changes.
    void showReplies(const std::vector<CannedReply>& replies);
    const std::vector<CannedReply>& replies() const { return m_replies; }
    // Changed since showReplies.
    bool modified() const { return m_modified; }

    // The fields, as the operator filled them.
    CannedReply fields() const;
    void setEnglishField(const QString& english);
    // A line under the list: what went wrong, or what the file holds.
    void setNotice(const QString& text);
    void setTranslating(bool translating);

    // The glossary file's text; `editable` false while it was refused.
    void setGlossaryText(const QString& text, bool editable);
    QString glossaryText() const;
    void setGlossaryNotice(const QString& text);

signals:
    void translateRequested(const QString& chinese);
    void saveRequested();
    void glossarySaveRequested();

private:
    void add();
    void change();
    void remove();
    void move(int step);
    void showSelected();
    int selectedRow() const;
    void refill(int select);
    // The fields as a reply that may join the list in place of row `self`
    // (-1 for a new one); otherwise says why not.
    bool acceptable(const CannedReply& reply, int self);

    std::vector<CannedReply> m_replies;
    bool m_modified = false;
    QTableView* m_table = nullptr;
    QAbstractItemModel* m_model = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_chinese = nullptr;
    QLineEdit* m_english = nullptr;
    QPushButton* m_translate = nullptr;
    QLabel* m_notice = nullptr;
    QPlainTextEdit* m_glossary = nullptr;
    QPushButton* m_glossarySave = nullptr;
    QLabel* m_glossaryNotice = nullptr;
    // Said before the page was built.
    QString m_noticeText;
    QString m_glossaryText;
    QString m_glossaryNoticeText;
    bool m_glossaryEditable = false;
    bool m_translating = false;
};

} // namespace liaison
