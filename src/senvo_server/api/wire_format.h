#pragma once

#include "src/models/iso_date_time.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace senvo {

// JSON with the key order of the wire contract kept (QJsonObject would sort the keys).
using Json = nlohmann::ordered_json;

// A body that does not match its wire record: a missing key or a value of the wrong JSON type.
class WireFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict readers of wire records. nlohmann converts leniently (a string "true" is no boolean
// here, a float is no integer), so every reader checks the JSON type before reading.
namespace wire {

const Json& object(const Json& value, const char* record);
QString string(const Json& object, const char* key, const char* record);
std::optional<QString> optionalString(const Json& object, const char* key, const char* record);
bool boolean(const Json& object, const char* key, const char* record);
double number(const Json& object, const char* key, const char* record);
qint64 integer(const Json& object, const char* key, const char* record);
QDateTime dateTime(const Json& object, const char* key, const char* record);
// The same with the microseconds QDateTime cannot hold.
IsoDateTime preciseDateTime(const Json& object, const char* key, const char* record);
const Json& member(const Json& object, const char* key, const char* record);

std::string utf8(const QString& text);
std::string isoText(const QDateTime& dateTime, int extraMicroseconds = 0);

// Hash of a record: its type's name combined with each field's hash.
inline void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
inline std::size_t hashOf(const QString& v) {
    return qHash(v);
}
inline std::size_t hashOf(const QDateTime& v) {
    return qHash(v);
}
inline std::size_t hashOf(bool v) {
    return std::hash<bool>{}(v);
}
inline std::size_t hashOf(double v) {
    return std::hash<double>{}(v);
}
inline std::size_t hashOf(qint64 v) {
    return std::hash<qint64>{}(v);
}
template <typename T>
requires requires(const T& t) {
    t.hash();
}
std::size_t hashOf(const T& v) {
    return v.hash();
}
template <typename T> std::size_t hashOf(const std::optional<T>& v) {
    return v ? hashOf(*v) + 1 : 0;
}

template <typename... Fields>
std::size_t hashRecord(const char* typeName, const Fields&... fields) {
    std::size_t seed = std::hash<std::string_view>{}(typeName);
    (combine(seed, hashOf(fields)), ...);
    return seed;
}

} // namespace wire

// Every wire record: a type name, a strict reader, a writer, value equality and a hash.
template <typename T>
concept WireModel = requires(const T& t, const Json& j) {
    { T::typeName } -> std::convertible_to<const char*>;
    { T::fromJson(j) } -> std::same_as<T>;
    { t.toJson() } -> std::same_as<Json>;
    { t.hash() } -> std::same_as<std::size_t>;
};

} // namespace senvo

template <senvo::WireModel T> struct std::hash<T> {
    std::size_t operator()(const T& value) const noexcept { return value.hash(); }
};
