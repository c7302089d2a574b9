/*
 * Turns a session into its stored JSON text and back, and decides whether it has run out. Encoding
 * goes through toMap and decoding through fromMap, so those two alone fix the key names and must
 * change together. The expiry travels as a QDateTime plus extra microseconds in both directions,
 * and the expiry test joins the two again.
 */
#include "auth_session.h"

#include "src/models/iso_date_time.h"

#include <chrono>
#include <stdexcept>

namespace senvo {

bool AuthSession::isExpired() const {
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return isExpiredAt(now.count());
}

bool AuthSession::isExpiredAt(qint64 nowEpochMicroseconds) const {
    // The strict comparison keeps a session valid at its exact expiry: an expiry of 1000 is not
    // expired at 1000, but is at 1001.
    return toEpochMicroseconds(expiresAt, expiresAtExtraMicroseconds) < nowEpochMicroseconds;
}

nlohmann::ordered_json AuthSession::toMap() const {
    nlohmann::ordered_json map;
    map["id"] = id.toStdString();
    map["token"] = token.toStdString();
    map["expires_at"] = formatIsoDateTime(expiresAt, expiresAtExtraMicroseconds).toStdString();
    return map;
}

AuthSession AuthSession::fromMap(const nlohmann::ordered_json& map) {
    if (!map.is_object())
        throw std::invalid_argument("Stored session is not a JSON object");
    auto text = [&](const char* key) {
        const auto it = map.find(key);
        // A missing key and a value that is not text, such as null, fail alike. The message names
        // the key and not the value, so no token gets into it.
        if (it == map.end() || !it->is_string())
            throw std::invalid_argument(std::string("Stored session lacks the text \"") + key +
                                        "\"");
        return QString::fromStdString(it->get<std::string>());
    };
    const QString id = text("id");
    const QString token = text("token");
    const IsoDateTime expiry = parseIsoDateTime(text("expires_at"));
    return {id, token, expiry.dateTime, expiry.extraMicroseconds};
}

QString AuthSession::encode() const {
    return QString::fromStdString(toMap().dump());
}

AuthSession AuthSession::decode(const QString& text) {
    const auto json =
        nlohmann::ordered_json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        throw std::invalid_argument("Stored session is not valid JSON");
    return fromMap(json);
}

QString AuthSession::toString() const {
    return QStringLiteral("AuthSession(id: ") + id + QStringLiteral(", expiresAt: ") +
           formatIsoDateTime(expiresAt, expiresAtExtraMicroseconds) + QLatin1Char(')');
}

} // namespace senvo
