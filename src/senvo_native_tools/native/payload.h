#pragma once

#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <string>

namespace senvo::payload {

// Strict readers of codec values: a field of the wrong kind is an error naming the field, never
// a silent conversion (a double is not an integer, a text is not a boolean).
bool isInteger(const QVariant& v);
qint64 toInteger(const QVariant& v, const std::string& what);
QList<int> toByteValues(const QVariant& v, const std::string& what);

class Fields {
public:
    // Throws when the payload is not a map.
    Fields(const QVariant& payload, std::string what);

    int requiredInt(const char* key) const;
    std::optional<int> optionalInt(const char* key) const;
    std::optional<qint64> optionalInt64(const char* key) const;
    QString requiredText(const char* key) const;
    std::optional<QString> optionalText(const char* key) const;
    std::optional<bool> optionalBool(const char* key) const;
    QVariant value(const char* key) const { return map_.value(QString::fromLatin1(key)); }

private:
    [[noreturn]] void wrongKind(const char* key, const char* kind) const;
    QVariantMap map_;
    std::string what_;
};

} // namespace senvo::payload
