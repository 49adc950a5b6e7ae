#pragma once
// The history file list: lists a directory only when the directory is
// written, keeps the selected name across a rebuild, and reports only
// the user's selections.

#include "text/gbk_text.h"

#include <QListWidget>

namespace liaison {

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent);

    // Rebuilds the list from the directory (relative or absolute; empty
    // means the current directory). A missing directory gives no entries.
    void setDirectory(const GbkText& directory);
    // The name of the selected entry as listed; empty when none.
    GbkText selectedName() const;

signals:
    void selectionChanged();

private:
    void onNativeSelectionChanged();

    bool m_rebuilding = false;
};

} // namespace liaison
