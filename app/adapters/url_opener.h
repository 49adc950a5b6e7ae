#pragma once
// Handing addresses to the desktop. Link texts can come from a remote
// profile, so only http:// and https:// addresses are ever opened from them.

#include <QUrl>
#include <functional>

namespace liaison {

using UrlOpener = std::function<void(const QUrl&)>;

// QDesktopServices: the user's default browser or file manager.
UrlOpener desktopUrlOpener();
// The address when the text is an http:// or https:// URL with a host; an
// invalid QUrl for anything else (a path, another scheme, loose words).
QUrl webUrlOf(const QString& text);

} // namespace liaison
