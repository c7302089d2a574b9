/*
 * Reads single fields out of a parsed JSON object and throws WireFormatError, naming the record
 * and key but not quoting the value, when a field is missing or has the wrong type. The readers of
 * required fields go through member and then check the type; the date-time readers build on
 * string.
 */
#include "wire_format.h"

#include "src/models/iso_date_time.h"

namespace senvo::wire {

namespace {

// [[noreturn]] lets preciseDateTime end in its catch block without a return value.
[[noreturn]] void fail(const char* record, const char* key, const char* expected) {
    throw WireFormatError(std::string(record) + ": \"" + key + "\" must be " + expected);
}

} // namespace

const Json& object(const Json& value, const char* record) {
    if (!value.is_object())
        throw WireFormatError(std::string(record) + ": expected a JSON object");
    return value;
}

// The result refers into obj and is valid only while obj lives. A key holding null counts as
// present here; the callers' type checks then reject it.
const Json& member(const Json& obj, const char* key, const char* record) {
    const auto it = obj.find(key);
    if (it == obj.end())
        throw WireFormatError(std::string(record) + ": missing key \"" + key + "\"");
    return *it;
}

QString string(const Json& obj, const char* key, const char* record) {
    const Json& v = member(obj, key, record);
    if (!v.is_string())
        fail(record, key, "a string");
    return QString::fromStdString(v.get<std::string>());
}

std::optional<QString> optionalString(const Json& obj, const char* key, const char* record) {
    const auto it = obj.find(key);
    // Absent and null both give none, while "" gives an engaged, empty string.
    if (it == obj.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(record, key, "a string");
    return QString::fromStdString(it->get<std::string>());
}

bool boolean(const Json& obj, const char* key, const char* record) {
    const Json& v = member(obj, key, record);
    if (!v.is_boolean())
        fail(record, key, "a boolean");
    return v.get<bool>();
}

double number(const Json& obj, const char* key, const char* record) {
    const Json& v = member(obj, key, record);
    // Integers pass too: 4 is read as 4.0.
    if (!v.is_number())
        fail(record, key, "a number");
    return v.get<double>();
}

qint64 integer(const Json& obj, const char* key, const char* record) {
    const Json& v = member(obj, key, record);
    // 4.0 is refused here, although its value is whole.
    if (!v.is_number_integer())
        fail(record, key, "an integer");
    return v.get<qint64>();
}

QDateTime dateTime(const Json& obj, const char* key, const char* record) {
    return preciseDateTime(obj, key, record).dateTime;
}

IsoDateTime preciseDateTime(const Json& obj, const char* key, const char* record) {
    const QString text = string(obj, key, record);
    try {
        return parseIsoDateTime(text);
    } catch (const std::invalid_argument&) {
        // Turns the date parser's exception into the error type the other readers throw.
        fail(record, key, "an ISO 8601 date-time");
    }
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

std::string isoText(const QDateTime& dateTime, int extraMicroseconds) {
    return utf8(formatIsoDateTime(dateTime, extraMicroseconds));
}

} // namespace senvo::wire
