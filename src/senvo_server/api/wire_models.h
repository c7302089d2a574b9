#pragma once

#include "wire_format.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The records of the backend's JSON operations. Each operation has a namespace named after it
// holding its RequestBody and Response (nested parts inside the Response); the type names the
// records print and register under are the operation's name, "$" and the record's name.
namespace senvo {

#define SENVO_WIRE_MODEL(Type, name)                                                               \
    static constexpr const char* typeName = name;                                                  \
    static Type fromJson(const Json& json);                                                        \
    Json toJson() const;                                                                           \
    std::size_t hash() const;                                                                      \
    bool operator==(const Type&) const = default

struct AuthUser {
    QString id;
    QString email;
    bool emailVerified = false;
    QString name;
    std::optional<QString> image;
    std::optional<QString> role;
    QDateTime createdAt;
    QDateTime updatedAt;
    SENVO_WIRE_MODEL(AuthUser, "AuthUser");
};

// The answer of both e-mail operations (sign-in and registration).
struct SessionGrant {
    QString sessionId;
    QString token;
    QDateTime expiresAt;
    AuthUser user;
    // Microseconds within expiresAt's millisecond, kept for the stored session.
    int expiresAtExtraMicroseconds = 0;

    bool operator==(const SessionGrant&) const = default;

protected:
    static SessionGrant read(const Json& json, const char* record);
    Json write() const;
    std::size_t hashAs(const char* record) const;
};

namespace AuthV1SignInEmailPost {
struct RequestBody {
    QString email;
    QString password;
    SENVO_WIRE_MODEL(RequestBody, "AuthV1SignInEmailPost$RequestBody");
};
struct Response : SessionGrant {
    SENVO_WIRE_MODEL(Response, "AuthV1SignInEmailPost$Response");
};
} // namespace AuthV1SignInEmailPost

namespace AuthV1SignUpEmailPost {
struct RequestBody {
    QString name;
    QString email;
    QString password;
    SENVO_WIRE_MODEL(RequestBody, "AuthV1SignUpEmailPost$RequestBody");
};
struct Response : SessionGrant {
    SENVO_WIRE_MODEL(Response, "AuthV1SignUpEmailPost$Response");
};
} // namespace AuthV1SignUpEmailPost

namespace AuthV1SignInSsoPost {
struct RequestBody {
    QString providerId;
    QString successUrl;
    SENVO_WIRE_MODEL(RequestBody, "AuthV1SignInSsoPost$RequestBody");
};
struct Response {
    struct Data {
        QString redirectUrl;
        QString providerId;
        SENVO_WIRE_MODEL(Data, "AuthV1SignInSsoPost$Response$Data");
    };
    bool success = false;
    Data data;
    SENVO_WIRE_MODEL(Response, "AuthV1SignInSsoPost$Response");
};
} // namespace AuthV1SignInSsoPost

namespace AuthV1RequestPasswordResetPost {
struct RequestBody {
    QString email;
    SENVO_WIRE_MODEL(RequestBody, "AuthV1RequestPasswordResetPost$RequestBody");
};
} // namespace AuthV1RequestPasswordResetPost

namespace AuthV1UserGet {
struct Response {
    AuthUser user;
    SENVO_WIRE_MODEL(Response, "AuthV1UserGet$Response");
};
} // namespace AuthV1UserGet

namespace UserV1GetUserSettingsGet {
struct Response {
    bool useRecordingsForTraining = false;
    SENVO_WIRE_MODEL(Response, "UserV1GetUserSettingsGet$Response");
};
} // namespace UserV1GetUserSettingsGet

namespace UserV1UpdateUserSettingsPost {
struct RequestBody {
    bool useRecordingsForTraining = false;
    SENVO_WIRE_MODEL(RequestBody, "UserV1UpdateUserSettingsPost$RequestBody");
};
} // namespace UserV1UpdateUserSettingsPost

namespace MainV1SubmitFeedbackPost {
struct RequestBody {
    QString category;
    qint64 rating = 0;
    QString feedback;
    SENVO_WIRE_MODEL(RequestBody, "MainV1SubmitFeedbackPost$RequestBody");
};
struct Response {
    struct Feedback {
        QString id;
        QString category;
        double rating = 0;
        QString feedback;
        QString createdAt; // kept as the backend's text
        SENVO_WIRE_MODEL(Feedback, "MainV1SubmitFeedbackPost$Response$Feedback");
    };
    bool success = false;
    QString message;
    Feedback feedback;
    SENVO_WIRE_MODEL(Response, "MainV1SubmitFeedbackPost$Response");
};
} // namespace MainV1SubmitFeedbackPost

#undef SENVO_WIRE_MODEL

} // namespace senvo
