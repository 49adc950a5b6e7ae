#pragma once
// The list of the translation memory's pairs: a search line, the pairs
// (Chinese, English, last used), the English editable in place, and 删除
// for the selected pairs. Self-contained: it works on the memory it is
// given and says after each change it made, so its owner saves. UI thread.

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace liaison {

class TranslationMemory;
class MemoryTableModel;

class MemoryList : public QWidget {
    Q_OBJECT
public:
    // Its search line, table and buttons are built by build(), or when the
    // list is first shown.
    explicit MemoryList(QWidget* parent);
    // Builds the search line, table and buttons once; later calls do nothing.
    void build();
    void setVisible(bool visible) override;

    // The memory shown; it outlives the list (null shows nothing).
    void setMemory(TranslationMemory* memory);
    // Reads the memory again (it changed elsewhere); cheap while hidden,
    // where it waits until the list is shown.
    void refresh();
    // A line under the list, for what the owner needs to say.
    void setStatus(const QString& text);
    // The language whose pairs are shown, named in its heading; empty for
    // English, whose heading names none.
    void setLanguageName(const QString& name);

signals:
    // The list changed the memory (an English edited, pairs deleted).
    void memoryEdited();
    // 存为常用语 on a pair: its texts, UTF-8.
    void cannedReplyWanted(const QString& chinese, const QString& english);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void deleteSelected();
    void offerSelected();

    TranslationMemory* m_memory = nullptr;
    MemoryTableModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_cannedButton = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_heading = nullptr;
    QString m_languageName;
    bool m_stale = true;
    QString m_statusText; // said before the list was built
};

} // namespace liaison
