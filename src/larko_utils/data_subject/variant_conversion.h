#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <type_traits>
#include <vector>

namespace larko {

// How a subject's value is handed to QML. Gadgets, enums and Qt value types go as they are;
// an absent optional becomes null; lists become QVariantLists. Types with their own form add an
// overload of toVariant in their namespace (found by argument-dependent lookup).
template <typename T> QVariant toVariant(const T& value);

template <typename T> QVariant toVariant(const std::optional<T>& value) {
    if (!value)
        return QVariant::fromValue(nullptr);
    return toVariant(*value);
}

template <typename T> QVariant toVariant(const std::vector<T>& values) {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(values.size()));
    for (const auto& v : values)
        list.append(toVariant(v));
    return list;
}

template <typename T> QVariant toVariant(const QList<T>& values) {
    if constexpr (std::is_same_v<T, QVariant>) {
        return QVariant(values);
    } else {
        QVariantList list;
        list.reserve(values.size());
        for (const auto& v : values)
            list.append(toVariant(v));
        return list;
    }
}

template <typename T> QVariant toVariant(const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        if (!value)
            return QVariant::fromValue(nullptr);
        return QVariant::fromValue(value);
    } else {
        return QVariant::fromValue(value);
    }
}

} // namespace larko
