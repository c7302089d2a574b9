#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace larko::Utils {

// Nothing for nothing, otherwise the transform's result; the transform is not called for nothing.
template <typename T, typename Fn>
auto ifNotNull(const std::optional<T>& value, Fn&& transform)
    -> std::optional<std::invoke_result_t<Fn, const T&>> {
    if (!value)
        return std::nullopt;
    return std::forward<Fn>(transform)(*value);
}

template <typename T, typename Fn>
auto ifNotNull(T* value, Fn&& transform) -> std::optional<std::invoke_result_t<Fn, T&>> {
    if (!value)
        return std::nullopt;
    return std::forward<Fn>(transform)(*value);
}

} // namespace larko::Utils
