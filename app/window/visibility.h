#pragma once
// Where the window sits and whether it is shown: bottom-right placement,
// always on top, hiding with a message, and the F2 toggle.

#include <functional>

class QWidget;

namespace liaison {

class GlobalHotKey;
class Label;
class MessageSink;

inline constexpr int kBottomMargin = 50;

// Moves and sizes a top-level window; a value whose flag is false is taken
// from the window's current outer rectangle.
void setWindowRect(
    QWidget* window, int x, bool useX, int y, bool useY, int width, bool useWidth, int height, bool useHeight);
// Bottom-right corner of the whole primary screen (not its work area),
// 50 pixels above the bottom edge; the size is kept.
void placeBottomRight(QWidget* window);
void setAlwaysOnTop(QWidget* window, bool onTop);

// Shows and activates; a minimised window stays minimised.
void makeWindowVisible(QWidget* window);
// Shows and activates, restoring a minimised window.
void showWindowNormal(QWidget* window);
// Hides first, then shows the message; events go on while it is open.
void hideToBackground(QWidget* window, MessageSink& messages);
void toggleVisibility(QWidget* window);

// Registers the hot key; each press raises the target label's
// toggleKeyPressed. Returns the key's identifier, 0 when refused.
int registerToggleHotKey(GlobalHotKey& hotKey, Label* target, unsigned modifiers, int virtualKey);

} // namespace liaison
