#pragma once
// The window description: every control with its place, size, caption and
// look, built into the window from one table.

#include "app/window/controls.h"

class QWidget;

namespace liaison {

inline constexpr int kWindowWidth = 959;
inline constexpr int kWindowHeight = 605;

// Creates every control inside the window and returns them by role. Each
// control's object name is its role name.
Controls buildWindowControls(QWidget* window);

} // namespace liaison
