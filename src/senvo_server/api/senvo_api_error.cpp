/*
 * Reads an error answer in two stages, a JSON parse and a check of both fields, and falls back to
 * the raw text.
 */
#include "senvo_api_error.h"

#include "wire_format.h"

namespace senvo {

SenvoApiError SenvoApiError::parse(const QString& text) {
    // Without exceptions, invalid JSON gives a discarded value, for which is_object() is false, so
    // it reaches the fallback.
    const Json json = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (json.is_object()) {
        const auto error = json.find("error");
        const auto message = json.find("message");
        if (error != json.end() && error->is_string() && message != json.end() &&
            message->is_string())
            return {QString::fromStdString(error->get<std::string>()),
                    QString::fromStdString(message->get<std::string>())};
    }
    return {QString::fromLatin1(unknownErrorCode), text};
}

QString SenvoApiError::toString() const {
    return QStringLiteral("SenvoApiError(errorCode: ") + errorCode + QStringLiteral(", message: ") +
           message + QLatin1Char(')');
}

} // namespace senvo
