/*
 * Checks scheme and host before a subclass's open_web_address sees the address; the desktop one
 * passes it to the system's handler.
 */
#include "platform/url_opener.h"

#include "core/console.h"

#include <QDesktopServices>

bool UrlOpener::is_web_address(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // The host test drops forms such as "http:page", which have the right scheme but name no
    // server.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool UrlOpener::open(const QUrl &url) {
    if (!is_web_address(url)) {
        console::warn(QStringLiteral("⚠ Refused to open an address that is not http or https"));
        return false;
    }
    return open_web_address(url);
}

bool DesktopUrlOpener::open_web_address(const QUrl &url) { return QDesktopServices::openUrl(url); }
