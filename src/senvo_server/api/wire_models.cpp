/*
 * Maps the wire records to and from JSON field by field. Reading first checks that the value is an
 * object, then takes each field with the strict wire readers; the first bad field throws, so no
 * partly filled record comes out. Writing adds the keys in wire order, which Json keeps. The
 * sign-in and sign-up answers share SessionGrant and pass in their own type name, which goes into
 * its errors and hash. Unknown keys are ignored on reading and so are gone when a record is
 * written back.
 */
#include "wire_models.h"

namespace senvo {

using namespace wire;

// AuthUser: camel-case keys; "image" and "role" may be absent (and are then not written).
AuthUser AuthUser::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // The values fill the fields by position, so this list must follow the declaration order of
    // the struct. Braces also evaluate left to right: of several bad keys, the first one in this
    // list is reported.
    return {string(o, "id", typeName),
            string(o, "email", typeName),
            boolean(o, "emailVerified", typeName),
            string(o, "name", typeName),
            optionalString(o, "image", typeName),
            optionalString(o, "role", typeName),
            dateTime(o, "createdAt", typeName),
            dateTime(o, "updatedAt", typeName)};
}
Json AuthUser::toJson() const {
    Json j;
    j["id"] = utf8(id);
    j["email"] = utf8(email);
    j["emailVerified"] = emailVerified;
    j["name"] = utf8(name);
    // An image or role that arrived as null was read as none, so its key is left out here and not
    // written back as null.
    if (image)
        j["image"] = utf8(*image);
    if (role)
        j["role"] = utf8(*role);
    // Only milliseconds survive in these two fields: a fraction of .123456 was cut to .123 on
    // reading.
    j["createdAt"] = isoText(createdAt);
    j["updatedAt"] = isoText(updatedAt);
    return j;
}
std::size_t AuthUser::hash() const {
    // The order of the fields counts, since each one is mixed into the running seed. An absent
    // image or role mixes in 0, a present one its hash plus 1.
    return hashRecord(typeName, id, email, emailVerified, name, image, role, createdAt, updatedAt);
}

// `record` is the type name of the answer being read, so an error names that answer and not
// SessionGrant. Errors inside "user" carry AuthUser's name.
SessionGrant SessionGrant::read(const Json& json, const char* record) {
    const Json& o = object(json, record);
    // Read once, up front, because it fills two fields of the grant. For a fraction of .345678 the
    // dateTime keeps 345 ms and extraMicroseconds the remaining 678. A bad expires_at is therefore
    // reported before a missing session_id.
    const IsoDateTime expiry = preciseDateTime(o, "expires_at", record);
    return {string(o, "session_id", record), string(o, "token", record), expiry.dateTime,
            AuthUser::fromJson(member(o, "user", record)), expiry.extraMicroseconds};
}
Json SessionGrant::write() const {
    Json j;
    j["session_id"] = utf8(sessionId);
    j["token"] = utf8(token);
    // Both parts go back in, so the expiry keeps its microseconds over a round trip.
    j["expires_at"] = isoText(expiresAt, expiresAtExtraMicroseconds);
    j["user"] = user.toJson();
    return j;
}
std::size_t SessionGrant::hashAs(const char* record) const {
    // The cast picks the qint64 overload of hashOf; a plain int would convert to bool, double or
    // qint64 equally well and be ambiguous.
    return hashRecord(record, sessionId, token, expiresAt, user,
                      static_cast<qint64>(expiresAtExtraMicroseconds));
}

namespace AuthV1SignInEmailPost {
RequestBody RequestBody::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    return {string(o, "email", typeName), string(o, "password", typeName)};
}
Json RequestBody::toJson() const {
    Json j;
    j["email"] = utf8(email);
    j["password"] = utf8(password);
    return j;
}
std::size_t RequestBody::hash() const {
    return hashRecord(typeName, email, password);
}

Response Response::fromJson(const Json& json) {
    // read, write and hashAs are inherited from SessionGrant; this type adds its name.
    return {read(json, typeName)};
}
Json Response::toJson() const {
    return write();
}
std::size_t Response::hash() const {
    return hashAs(typeName);
}
} // namespace AuthV1SignInEmailPost

namespace AuthV1SignUpEmailPost {
RequestBody RequestBody::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // All three are strings, so swapping two of them would still compile and put a value in the
    // wrong field.
    return {string(o, "name", typeName), string(o, "email", typeName),
            string(o, "password", typeName)};
}
Json RequestBody::toJson() const {
    Json j;
    j["name"] = utf8(name);
    j["email"] = utf8(email);
    j["password"] = utf8(password);
    return j;
}
std::size_t RequestBody::hash() const {
    return hashRecord(typeName, name, email, password);
}

Response Response::fromJson(const Json& json) {
    return {read(json, typeName)};
}
Json Response::toJson() const {
    return write();
}
std::size_t Response::hash() const {
    return hashAs(typeName);
}
} // namespace AuthV1SignUpEmailPost

namespace AuthV1SignInSsoPost {
RequestBody RequestBody::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // The keys here are in snake case, while Data below spells its keys in camel case; lookups
    // match the exact spelling.
    return {string(o, "provider_id", typeName), string(o, "success_url", typeName)};
}
Json RequestBody::toJson() const {
    Json j;
    j["provider_id"] = utf8(providerId);
    j["success_url"] = utf8(successUrl);
    return j;
}
std::size_t RequestBody::hash() const {
    return hashRecord(typeName, providerId, successUrl);
}

Response::Data Response::Data::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    return {string(o, "redirectUrl", typeName), string(o, "providerId", typeName)};
}
Json Response::Data::toJson() const {
    Json j;
    j["redirectUrl"] = utf8(redirectUrl);
    j["providerId"] = utf8(providerId);
    return j;
}
std::size_t Response::Data::hash() const {
    return hashRecord(typeName, redirectUrl, providerId);
}

Response Response::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // "data" is required even when success is false. If it is missing, the error names this
    // record; a bad key inside it is reported under Data's name.
    return {boolean(o, "success", typeName), Data::fromJson(member(o, "data", typeName))};
}
Json Response::toJson() const {
    Json j;
    j["success"] = success;
    j["data"] = data.toJson();
    return j;
}
std::size_t Response::hash() const {
    return hashRecord(typeName, success, data);
}
} // namespace AuthV1SignInSsoPost

namespace AuthV1RequestPasswordResetPost {
RequestBody RequestBody::fromJson(const Json& json) {
    // object returns its argument after the check, so it can be nested in the field reader.
    return {string(object(json, typeName), "email", typeName)};
}
Json RequestBody::toJson() const {
    Json j;
    j["email"] = utf8(email);
    return j;
}
std::size_t RequestBody::hash() const {
    return hashRecord(typeName, email);
}
} // namespace AuthV1RequestPasswordResetPost

namespace AuthV1UserGet {
Response Response::fromJson(const Json& json) {
    // Two layers are checked: the outer object must hold "user", and its value must be a full
    // AuthUser.
    return {AuthUser::fromJson(member(object(json, typeName), "user", typeName))};
}
Json Response::toJson() const {
    Json j;
    j["user"] = user.toJson();
    return j;
}
std::size_t Response::hash() const {
    return hashRecord(typeName, user);
}
} // namespace AuthV1UserGet

namespace UserV1GetUserSettingsGet {
Response Response::fromJson(const Json& json) {
    // Only a JSON true or false passes; 1 or "true" throws.
    return {boolean(object(json, typeName), "use_recordings_for_training", typeName)};
}
Json Response::toJson() const {
    Json j;
    j["use_recordings_for_training"] = useRecordingsForTraining;
    return j;
}
std::size_t Response::hash() const {
    return hashRecord(typeName, useRecordingsForTraining);
}
} // namespace UserV1GetUserSettingsGet

namespace UserV1UpdateUserSettingsPost {
RequestBody RequestBody::fromJson(const Json& json) {
    return {boolean(object(json, typeName), "use_recordings_for_training", typeName)};
}
Json RequestBody::toJson() const {
    Json j;
    j["use_recordings_for_training"] = useRecordingsForTraining;
    return j;
}
std::size_t RequestBody::hash() const {
    // Seeding with typeName means the bool alone does not decide the hash, which matters for
    // records with the same single field.
    return hashRecord(typeName, useRecordingsForTraining);
}
} // namespace UserV1UpdateUserSettingsPost

namespace MainV1SubmitFeedbackPost {
RequestBody RequestBody::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // The rating has to be a JSON integer: 4 passes, 4.0 and "4" throw.
    return {string(o, "category", typeName), integer(o, "rating", typeName),
            string(o, "feedback", typeName)};
}
Json RequestBody::toJson() const {
    Json j;
    j["category"] = utf8(category);
    j["rating"] = rating;
    j["feedback"] = utf8(feedback);
    return j;
}
std::size_t RequestBody::hash() const {
    return hashRecord(typeName, category, rating, feedback);
}

Response::Feedback Response::Feedback::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // Unlike in the request, the rating is read as a double, so 4 and 4.5 both pass. created_at
    // stays plain text: it is not checked to be a date and is written back unchanged.
    return {string(o, "id", typeName), string(o, "category", typeName),
            number(o, "rating", typeName), string(o, "feedback", typeName),
            string(o, "created_at", typeName)};
}
Json Response::Feedback::toJson() const {
    Json j;
    j["id"] = utf8(id);
    j["category"] = utf8(category);
    // Being a double, a rating that arrived as 4 is dumped as 4.0.
    j["rating"] = rating;
    j["feedback"] = utf8(feedback);
    j["created_at"] = utf8(createdAt);
    return j;
}
std::size_t Response::Feedback::hash() const {
    return hashRecord(typeName, id, category, rating, feedback, createdAt);
}

Response Response::fromJson(const Json& json) {
    const Json& o = object(json, typeName);
    // All three keys are required whatever the value of success, so an answer without "feedback"
    // throws.
    return {boolean(o, "success", typeName), string(o, "message", typeName),
            Feedback::fromJson(member(o, "feedback", typeName))};
}
Json Response::toJson() const {
    Json j;
    j["success"] = success;
    j["message"] = utf8(message);
    j["feedback"] = feedback.toJson();
    return j;
}
std::size_t Response::hash() const {
    return hashRecord(typeName, success, message, feedback);
}
} // namespace MainV1SubmitFeedbackPost

} // namespace senvo
