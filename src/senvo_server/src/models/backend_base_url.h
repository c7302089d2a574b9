#pragma once

#include <QString>
#include <QUrl>

namespace senvo {

// The development override of the backend's address; see the README.
inline constexpr auto backendUrlVariable = "SENVO_BACKEND_URL";

// The backend's base URL: the build setting, or the override when the variable is set. Throws
// std::invalid_argument for an override that is not an https URL of a host (or http of a
// loopback host) without path, query or user info.
QUrl backendBaseUrl();

// Checks one candidate by the same rules; a single trailing slash is dropped.
QUrl validatedBackendBaseUrl(const QString& text);

} // namespace senvo
