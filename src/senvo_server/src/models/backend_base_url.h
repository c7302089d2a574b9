#pragma once

#include <QString>
#include <QUrl>

namespace senvo {

// The backend's base URL: the build setting, or, in builds with SENVO_BACKEND_URL_OVERRIDE, the
// development override when the variable SENVO_BACKEND_URL is set (see the README). Throws
// std::invalid_argument for an override that is not an https URL of a host (or http of a
// loopback host) without path, query or user info. Packaged builds never read the variable.
QUrl backendBaseUrl();

// Checks one candidate by the same rules; a single trailing slash is dropped.
QUrl validatedBackendBaseUrl(const QString& text);

} // namespace senvo
