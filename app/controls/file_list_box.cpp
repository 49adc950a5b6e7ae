/*
 * Lists a directory's file names as single-selection rows, selects the previously selected name
 * again after each rebuild, and emits selectionChanged only for selections made outside a rebuild.
 * setDirectory raises m_rebuilding around the clear and refill, so the Qt selection notices those
 * steps cause are swallowed by onNativeSelectionChanged.
 */
#include "app/controls/file_list_box.h"

#include "app/controls/qt_text.h"
#include "storage/chat_log.h"
#include "text/file_ops.h"

namespace liaison {

FileListBox::FileListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemSelectionChanged, this, &FileListBox::onNativeSelectionChanged);
}

void FileListBox::setDirectory(const GbkText& directory)
{
    // Only a name that was actually selected is carried over; a current item that is merely
    // focused gives an empty string, so nothing is reselected.
    const QString previous = currentItem() && currentItem()->isSelected() ? currentItem()->text() : QString();
    m_rebuilding = true;
    clear();
    for (const std::string& name : listDirectoryFiles(nativePath(directory))) {
        auto* item = new QListWidgetItem(QString::fromUtf8(name.data(), qsizetype(name.size())), this);
        if (!previous.isEmpty() && item->text() == previous)
            setCurrentItem(item);
    }
    // Lowered only after the loop, so neither the clear nor the setCurrentItem restore emits
    // selectionChanged.
    m_rebuilding = false;
}

GbkText FileListBox::selectedName() const
{
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? GbkText() : fromQString(items.front()->text());
}

void FileListBox::onNativeSelectionChanged()
{
    if (!m_rebuilding && !selectedItems().isEmpty())
        emit selectionChanged();
}

} // namespace liaison
