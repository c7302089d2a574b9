/*
 * Hands addresses to the desktop's default handler. launchDocumentLink filters by scheme and then
 * goes through launchUrl, so both share one validity check and one way out; a refusal is logged
 * and returns false.
 */
#include "routing.h"

#include "larko_utils/log/log.h"

#include <QDesktopServices>
#include <QUrl>

namespace larko {

bool Routing::launchUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    // A relative text such as "docs/a.html" is a valid QUrl, so the missing scheme has to be
    // tested separately.
    if (!url.isValid() || url.scheme().isEmpty()) {
        logLine(QStringLiteral("Cannot open an invalid URL"));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool Routing::launchDocumentLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto"))) {
        logLine(QStringLiteral("Refused to open a document link that is not a web or mail "
                               "address (scheme \"") +
                scheme + QStringLiteral("\")"));
        return false;
    }
    return launchUrl(text);
}

} // namespace larko
