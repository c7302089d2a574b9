/*
 * Reads loosely typed QVariant payloads without letting Qt convert between kinds. The free
 * functions judge a value by its type id and throw a std::runtime_error that carries the caller's
 * label. Fields does the same for a whole map: the optional readers turn an absent or null entry
 * into nullopt and throw on a wrong type, and the required readers build on them and throw for a
 * missing entry as well.
 */
#include "payload.h"

#include <limits>

namespace senvo::payload {

bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

qint64 toInteger(const QVariant& v, const std::string& what) {
    if (!isInteger(v))
        throw std::runtime_error(what + " is not an integer");
    return v.toLongLong();
}

QList<int> toByteValues(const QVariant& v, const std::string& what) {
    QList<int> bytes;
    if (v.typeId() == QMetaType::QByteArray) {
        // Going through unsigned char keeps the results in 0 to 255; where char is signed, the
        // byte 0xFF would otherwise arrive as -1.
        for (char c : v.toByteArray())
            bytes << static_cast<unsigned char>(c);
        return bytes;
    }
    if (v.typeId() != QMetaType::QVariantList)
        throw std::runtime_error(what + " is not a list of bytes");
    for (const auto& item : v.toList()) {
        // An item that is no integer becomes -1, so the range check below refuses it together with
        // numbers such as 256.
        const auto n = isInteger(item) ? item.toLongLong() : -1;
        if (n < 0 || n > 255)
            throw std::runtime_error(what + " holds a value that is not a byte");
        bytes << static_cast<int>(n);
    }
    return bytes;
}

Fields::Fields(const QVariant& payload, std::string what)
    : what_(std::move(what)) {
    if (payload.typeId() != QMetaType::QVariantMap)
        throw std::runtime_error(what_ + " payload is not a map");
    map_ = payload.toMap();
}

void Fields::wrongKind(const char* key, const char* kind) const {
    throw std::runtime_error(what_ + " field " + key + " is not " + kind);
}

std::optional<qint64> Fields::optionalInt64(const char* key) const {
    // An absent key gives an invalid variant, for which isNull() also holds, so absence and an
    // explicit null read alike.
    const auto v = value(key);
    if (v.isNull())
        return std::nullopt;
    if (!isInteger(v))
        wrongKind(key, "an integer");
    return v.toLongLong();
}

std::optional<int> Fields::optionalInt(const char* key) const {
    const auto v = optionalInt64(key);
    // The range is tested on the 64-bit value, before the cast could lose bits: 3000000000 passes
    // optionalInt64() but throws here.
    if (v && (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()))
        wrongKind(key, "a 32-bit integer");
    return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

int Fields::requiredInt(const char* key) const {
    const auto v = optionalInt(key);
    if (!v)
        throw std::runtime_error(what_ + " field " + key + " is missing");
    return *v;
}

std::optional<QString> Fields::optionalText(const char* key) const {
    const auto v = value(key);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::QString)
        wrongKind(key, "a text");
    return v.toString();
}

QString Fields::requiredText(const char* key) const {
    const auto v = optionalText(key);
    if (!v)
        throw std::runtime_error(what_ + " field " + key + " is missing");
    return *v;
}

std::optional<bool> Fields::optionalBool(const char* key) const {
    const auto v = value(key);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() != QMetaType::Bool)
        wrongKind(key, "a boolean");
    return v.toBool();
}

} // namespace senvo::payload
