#pragma once

#include "toast_center.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace larko {

// Handle returned by every show operation; callers have no use for it.
struct ToastReference {};

// Shows toasts from anywhere (controllers included) without a view: they go to the process-wide
// ToastCenter, which the overlay at the root of the window shows above every page and modal.
class ToastBuilder {
public:
    static constexpr std::chrono::milliseconds defaultAutoClose{3000};

    // Closes by itself after `autoClose`; a progress bar runs down over that time. An action
    // adds a button that closes the toast and runs it.
    static ToastReference showAutoCloseToast(const QString& title,
                                             std::optional<QString> subtitle = std::nullopt,
                                             ToastType type = ToastType::info,
                                             std::chrono::milliseconds autoClose = defaultAutoClose,
                                             std::optional<ToastAction> action = std::nullopt);
    // The same with several buttons, side by side in this order.
    static ToastReference showAutoCloseToast(const QString& title, std::optional<QString> subtitle,
                                             ToastType type, std::chrono::milliseconds autoClose,
                                             std::vector<ToastAction> actions);

    // Stays until the user closes it.
    static ToastReference showSimpleToast(const QString& title,
                                          std::optional<QString> subtitle = std::nullopt,
                                          ToastType type = ToastType::info);
};

} // namespace larko
