#pragma once
// The program's key codes are the desktop's virtual key codes (Enter 13,
// F2 113); Qt's key events are mapped onto them here.

class QKeyEvent;

namespace liaison {

inline constexpr int kVirtualKeyEnter = 13;
inline constexpr int kVirtualKeyEscape = 27;
inline constexpr int kVirtualKeyF2 = 113;

// 0 for keys the program has no code for.
int virtualKeyCode(const QKeyEvent& event);

} // namespace liaison
