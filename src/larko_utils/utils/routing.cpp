#include "routing.h"

#include "larko_utils/log/log.h"

#include <QDesktopServices>
#include <QUrl>

namespace larko {

bool Routing::launchUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        logLine(QStringLiteral("Cannot open an invalid URL"));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace larko
