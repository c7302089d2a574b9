/*
 * Vets the backend address before use. backendBaseUrl picks the candidate, an override if the
 * build allows one and it is not empty, otherwise the build setting. Either goes through
 * validatedBackendBaseUrl, which throws at the first rule broken.
 */
#include "backend_base_url.h"

#include "senvo_build_config.h"

#include <QHostAddress>

#include <stdexcept>

namespace senvo {

namespace {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QUrl validatedBackendBaseUrl(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QUrl url(trimmed, QUrl::StrictMode);
    auto reject = [&](const char* why) {
        // User info is removed so that a password does not end up in the message.
        const QString shown = QUrl(text).adjusted(QUrl::RemoveUserInfo).toString();
        return std::invalid_argument(("Backend URL \"" + shown + "\" " + why).toStdString());
    };
    if (!url.isValid() || url.host().isEmpty())
        throw reject("is not an absolute URL with a host");
    if (!url.path().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        throw reject("must name the host only, without path, query or user info");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") && !isLoopbackHost(url.host()))
        throw reject("may use http only for a loopback host");
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        throw reject("must use https");
    return url;
}

QUrl backendBaseUrl() {
#if SENVO_BACKEND_URL_OVERRIDE
    const QString override = qEnvironmentVariable("SENVO_BACKEND_URL");
    if (!override.isEmpty())
        return validatedBackendBaseUrl(override);
#endif
    return validatedBackendBaseUrl(QString::fromLatin1(build::backendBaseUrl));
}

} // namespace senvo
