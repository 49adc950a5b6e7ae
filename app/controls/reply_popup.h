#pragma once
// The small list of matching canned replies over the input line. It never
// takes the keyboard: the input line keeps the focus and forwards the
// keys that move in the list, so typing goes on while it is open.
// UI thread only; a child of the window, never a window of its own (the
// main window is frameless and stays on top).

#include <QListWidget>

namespace liaison {

class ReplyPopup : public QListWidget {
    Q_OBJECT
public:
    explicit ReplyPopup(QWidget* window);

    // Shows the rows just above `anchor` (the input line), the first one
    // current. There is no room below it inside the window.
    void showRows(const QStringList& rows, QWidget* anchor);
    // Up (-1) or Down (+1), wrapping round.
    void moveCurrent(int step);

signals:
    // A row was clicked.
    void rowChosen(int row);
};

} // namespace liaison
