/*
 * Maps a Qt key event to a numeric key code: a fixed table for editing, modifier and arrow keys,
 * digits and letters passed through, F1 to F24 mapped from 112 onwards, and 0 for anything else.
 */
#include "app/controls/virtual_key.h"

#include <QKeyEvent>

namespace liaison {

int virtualKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVirtualKeyEnter;
    case Qt::Key_Escape: return kVirtualKeyEscape;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Space: return 32;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    default: break;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key; // the same ASCII codes
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    return 0;
}

} // namespace liaison
