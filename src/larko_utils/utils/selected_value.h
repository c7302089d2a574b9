#pragma once

#include "text_form.h"

#include <QMetaType>

#include <functional>
#include <optional>

namespace larko {

// Tells a value that was determined to be absent from one not determined yet: an optional
// SelectedValue<std::optional<X>> is nothing (unknown), a SelectedValue holding nothing
// (known: there is none) or a SelectedValue holding an X.
template <typename T> struct SelectedValue {
    T value{};

    bool operator==(const SelectedValue&) const = default;

    QString toString() const {
        return QStringLiteral("SelectedValue(value: ") + toText(value) + QLatin1Char(')');
    }
};

template <typename T> SelectedValue<T> selected(T value) {
    return SelectedValue<T>{std::move(value)};
}

} // namespace larko

template <typename T> struct std::hash<larko::SelectedValue<T>> {
    std::size_t operator()(const larko::SelectedValue<T>& s) const noexcept {
        return std::hash<T>{}(s.value);
    }
};
