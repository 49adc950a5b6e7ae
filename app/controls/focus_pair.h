#pragma once
// Tab and Shift+Tab in either of two controls move the focus to the other,
// whatever the window's focus chain says. The pair lives as long as the
// first control. UI thread.

class QWidget;

namespace liaison {

void pairFocus(QWidget* first, QWidget* second);

} // namespace liaison
