#pragma once
// The tray icon's pictures, drawn here rather than shipped: a blue speech
// bubble, and the same with a red dot for a customer message not yet seen.
// UI thread (QPixmap).

#include <QIcon>

namespace liaison {

QIcon trayIconPicture(bool unread);

} // namespace liaison
