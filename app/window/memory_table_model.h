#pragma once
// The memory's pairs as a table for MemoryList: a snapshot taken by
// reload(), filtered by a search text; an edit of the English column goes
// straight into the memory. UI thread.

#include "storage/translation_memory.h"

#include <QAbstractTableModel>
#include <functional>
#include <vector>

namespace liaison {

class MemoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Chinese, English, LastUsed, ColumnCount };

    explicit MemoryTableModel(QObject* parent);

    void setMemory(TranslationMemory* memory) { m_memory = memory; }
    // Runs after an edit changed the memory.
    void setEditedHandler(std::function<void()> handler) { m_onEdited = std::move(handler); }
    void reload();
    // Rows whose Chinese or English contains the text (case ignored).
    void setFilter(const QString& text);
    std::string keyAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    struct Shown {
        std::string key;
        QString chinese;
        QString english;
        qint64 lastUsed = 0;
    };
    void applyFilter();

    TranslationMemory* m_memory = nullptr;
    std::function<void()> m_onEdited;
    std::vector<Shown> m_all;
    std::vector<const Shown*> m_shown;
    QString m_filter;
};

} // namespace liaison
