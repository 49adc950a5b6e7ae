/*
 * Gives the program a desktop URL opener and filters link text down to http or https URLs that
 * have a host.
 */
#include "app/adapters/url_opener.h"

#include <QDesktopServices>

namespace liaison {

UrlOpener desktopUrlOpener()
{
    return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

QUrl webUrlOf(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        && !trimmed.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return QUrl();
    // StrictMode refuses malformed text instead of repairing it, and a URL with an empty host is
    // refused too.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    return url;
}

} // namespace liaison
