#pragma once

#include <QDateTime>
#include <QString>

namespace senvo {

// A signed-in session as the backend issued it.
struct AuthSession {
    QString id;
    QString token;
    QDateTime expiresAt;

    bool operator==(const AuthSession&) const = default;
};

} // namespace senvo
