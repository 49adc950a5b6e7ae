/*
 * Keeps a snapshot of the memory's rows in m_all, and in m_shown, pointers to the rows that pass
 * the filter; views index m_shown. reload and setFilter both rebuild m_shown inside a model reset,
 * so the pointers are renewed whenever m_all changes. Only the English column can be edited, and
 * setData writes into the memory before updating the snapshot.
 */
#include "app/window/memory_table_model.h"

#include <QDateTime>

namespace liaison {

MemoryTableModel::MemoryTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void MemoryTableModel::reload()
{
    // Clearing m_all invalidates every pointer in m_shown; applyFilter rebuilds them before the
    // reset ends.
    beginResetModel();
    m_all.clear();
    if (m_memory) {
        // With no memory the table stays empty.
        for (TranslationMemory::Row& row : m_memory->rows())
            m_all.push_back(Shown{std::move(row.key), QString::fromStdString(row.pair.chinese),
                QString::fromStdString(row.pair.english), row.pair.lastUsed});
    }
    applyFilter();
    endResetModel();
}

void MemoryTableModel::setFilter(const QString& text)
{
    beginResetModel();
    // Trimmed, so a search of spaces shows every row.
    m_filter = text.trimmed();
    applyFilter();
    endResetModel();
}

void MemoryTableModel::applyFilter()
{
    m_shown.clear();
    for (const Shown& row : m_all)
        if (m_filter.isEmpty() || row.chinese.contains(m_filter, Qt::CaseInsensitive)
            || row.english.contains(m_filter, Qt::CaseInsensitive))
            m_shown.push_back(&row);
}

std::string MemoryTableModel::keyAt(int row) const
{
    // A row out of range gives an empty key.
    return row >= 0 && row < rowCount() ? m_shown[static_cast<std::size_t>(row)]->key : std::string();
}

int MemoryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int MemoryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MemoryTableModel::data(const QModelIndex& index, int role) const
{
    // The edit role returns the same text, so the editor starts from the current English.
    if (!index.isValid() || index.row() >= rowCount() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Shown& row = *m_shown[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case Chinese: return row.chinese;
    case English: return row.english;
    case LastUsed:
        // lastUsed is in seconds since the epoch and is shown in local time to the minute.
        return QDateTime::fromSecsSinceEpoch(row.lastUsed).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    default: return {};
    }
}

QVariant MemoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Chinese: return QStringLiteral("中文");
    case English: return QStringLiteral("译文");
    case LastUsed: return QStringLiteral("最后使用");
    default: return {};
    }
}

Qt::ItemFlags MemoryTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == English)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool MemoryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_memory || role != Qt::EditRole || index.column() != English || index.row() >= rowCount())
        return false;
    // A text box may hand back a line break; the pane it fills has none.
    const QString english = value.toString().simplified();
    // m_shown holds const pointers, but the rows belong to m_all, which this model owns.
    auto* row = const_cast<Shown*>(m_shown[static_cast<std::size_t>(index.row())]);
    // An empty or unchanged text is refused, and the memory is left as it was.
    if (english.isEmpty() || english == row->english)
        return false;
    // If the memory refuses the change, the snapshot keeps its old text too.
    if (!m_memory->setEnglish(row->key, english.toStdString()))
        return false;
    row->english = english;
    emit dataChanged(index, index);
    if (m_onEdited)
        m_onEdited();
    return true;
}

} // namespace liaison
