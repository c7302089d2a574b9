/*
 * Takes over http links through Qt's desktop services and fetches them over the network instead of
 * opening a browser.
 */
#include "sso_browser.h"

#include <QDesktopServices>
#include <QNetworkReply>

namespace senvo::testing {

SsoBrowser::SsoBrowser() {
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

SsoBrowser::~SsoBrowser() {
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void SsoBrowser::openUrl(const QUrl& url) {
    QNetworkReply* reply = network_.get(QNetworkRequest(url));
    // The page's content is unused, so the reply frees itself.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace senvo::testing
