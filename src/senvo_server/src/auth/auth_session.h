#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace senvo {

// A signed-in session as the backend issued it.
struct AuthSession {
    QString id;
    QString token;
    QDateTime expiresAt;
    // Microseconds within expiresAt's millisecond (0..999), which QDateTime cannot hold.
    int expiresAtExtraMicroseconds = 0;

    bool operator==(const AuthSession&) const = default;

    // True once expiresAt lies strictly before now, to the microsecond.
    bool isExpired() const;
    bool isExpiredAt(qint64 nowEpochMicroseconds) const;

    // Stored form: {"id":…,"token":…,"expires_at":…} in this order, without spaces.
    QString encode() const;
    // Throws std::invalid_argument when the text is not such an object.
    static AuthSession decode(const QString& text);
    nlohmann::ordered_json toMap() const;
    static AuthSession fromMap(const nlohmann::ordered_json& map);

    // For log lines and the log history: never carries the token.
    QString toString() const;
};

} // namespace senvo
