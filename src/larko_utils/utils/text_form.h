/*
 * Turns values into display text through one overload set, picked by the argument's type. Wrappers
 * such as optionals call toText again on what they hold, so nested values unfold step by step.
 */
#pragma once

#include <QString>

#include <concepts>
#include <optional>
#include <string>

namespace larko {

// Text forms in the style the program's records print themselves: absent values are "null".
inline QString toText(const QString& v) {
    return v;
}
// Without this overload a string literal would convert to bool and print as "true".
inline QString toText(const char* v) {
    return QString::fromUtf8(v);
}
inline QString toText(const std::string& v) {
    return QString::fromStdString(v);
}
inline QString toText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
template <typename T>
requires std::is_arithmetic_v<T> &&(!std::same_as<T, bool>)QString toText(T v) {
    return QString::number(v);
}
template <typename T>
requires requires(const T& t) {
    { t.toString() } -> std::convertible_to<QString>;
}
QString toText(const T& v) {
    return v.toString();
}
// An optional int holding 5 gives "5", an empty one "null".
template <typename T> QString toText(const std::optional<T>& v) {
    return v ? toText(*v) : QStringLiteral("null");
}

} // namespace larko
