#pragma once

#include <QString>

namespace senvo {

// The backend's error body: {"error": <code>, "message": <text>}.
struct SenvoApiError {
    static constexpr auto unknownErrorCode = "UNKNOWN_ERROR";

    QString errorCode;
    QString message;

    // Never fails: a body it cannot read gives UNKNOWN_ERROR with the whole text as message.
    static SenvoApiError parse(const QString& text);

    QString toString() const;
    bool operator==(const SenvoApiError&) const = default;
};

} // namespace senvo
