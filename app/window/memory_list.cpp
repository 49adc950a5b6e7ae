/*
 * Wraps a MemoryTableModel in a search line, a table and two buttons, which build() makes only
 * once, when asked or through setVisible before the first show. Status and language name given
 * before then are kept in fields, and build applies them at its end. Loading is deferred: refresh
 * only marks the list stale while it is hidden, and showEvent reloads. Deletes go to the memory
 * directly and then reload the model. Table edits go through the model, whose handler re-emits
 * memoryEdited.
 */
#include "app/window/memory_list.h"

#include "app/window/memory_table_model.h"
#include "storage/translation_memory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace liaison {

MemoryList::MemoryList(QWidget* parent)
    : QWidget(parent)
{
    m_model = new MemoryTableModel(this);
    // An edit in the English column reaches the owner as the same signal a delete sends.
    m_model->setEditedHandler([this] { emit memoryEdited(); });
}

void MemoryList::setVisible(bool visible)
{
    // Building before showing means the table exists by the time showEvent reloads it.
    if (visible)
        build();
    QWidget::setVisible(visible);
}

void MemoryList::build()
{
    // m_table doubles as the built flag.
    if (m_table)
        return;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("memorySearchBox"));
    m_search->setPlaceholderText(QStringLiteral("搜索中文或译文"));
    m_search->setClearButtonEnabled(true);
    m_deleteButton = new QPushButton(QStringLiteral("删除"), this);
    m_deleteButton->setObjectName(QStringLiteral("memoryDeleteButton"));
    m_deleteButton->setAutoDefault(false);
    m_cannedButton = new QPushButton(QStringLiteral("存为常用语"), this);
    m_cannedButton->setObjectName(QStringLiteral("memoryToCannedButton"));
    m_cannedButton->setAutoDefault(false);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("memoryTable"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the English column takes an edit, since the model's flags allow no other.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->horizontalHeader()->setSectionResizeMode(MemoryTableModel::Chinese, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(MemoryTableModel::English, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(MemoryTableModel::LastUsed, QHeaderView::ResizeToContents);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("memoryStatusLabel"));
    m_status->setWordWrap(true);
    auto* hint = new QLabel(QStringLiteral("发送译文时改过的译文记在这里；双击译文可修改。"), this);

    // The page it shares with the canned replies needs a heading for it.
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("memoryHeading"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_heading);
    top->addWidget(m_search, 1);
    top->addWidget(m_cannedButton);
    top->addWidget(m_deleteButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_table, 1);
    layout->addWidget(hint);
    layout->addWidget(m_status);

    // Filtering happens in the model on every keystroke.
    connect(m_search, &QLineEdit::textChanged, m_model, &MemoryTableModel::setFilter);
    connect(m_deleteButton, &QPushButton::clicked, this, &MemoryList::deleteSelected);
    connect(m_cannedButton, &QPushButton::clicked, this, &MemoryList::offerSelected);
    // Applies texts given before the list was built.
    m_status->setText(m_statusText);
    setLanguageName(m_languageName);
}

void MemoryList::setMemory(TranslationMemory* memory)
{
    m_memory = memory;
    m_model->setMemory(memory);
    refresh();
}

void MemoryList::refresh()
{
    // Up to 20,000 rows: read them when someone can see them.
    m_stale = true;
    // isVisible is false while any ancestor is hidden, so a list on an unshown page waits for
    // showEvent.
    if (isVisible()) {
        m_model->reload();
        m_stale = false;
    }
}

void MemoryList::setStatus(const QString& text)
{
    m_statusText = text;
    if (m_status)
        m_status->setText(text);
}

void MemoryList::setLanguageName(const QString& name)
{
    m_languageName = name;
    if (m_heading)
        m_heading->setText(
            name.isEmpty() ? QStringLiteral("翻译记忆：") : QStringLiteral("翻译记忆（%1）：").arg(name));
}

void MemoryList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void MemoryList::deleteSelected()
{
    if (!m_memory)
        return;
    // The keys are read before any reload, so the selected rows still match the model's rows.
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    bool changed = false;
    for (const QModelIndex& index : rows)
        changed = m_memory->forgetKey(m_model->keyAt(index.row())) || changed;
    // If nothing was forgotten, there is nothing to reload or report.
    if (!changed)
        return;
    m_model->reload();
    emit memoryEdited();
}

void MemoryList::offerSelected()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // With several rows selected, only the first in the selection is offered.
    const int row = rows.front().row();
    emit cannedReplyWanted(m_model->index(row, MemoryTableModel::Chinese).data().toString(),
        m_model->index(row, MemoryTableModel::English).data().toString());
}

} // namespace liaison
