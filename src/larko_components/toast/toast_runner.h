#pragma once

#include "toast_builder.h"

#include "larko_utils/async/uncaught_errors.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>

namespace larko {

// Runs a settings change and reports its outcome as a toast. The texts are fixed: this is meant
// for saving settings only.
class ToastRunner {
public:
    static constexpr auto successTitle = "Einstellungen erfolgreich aktualisiert";
    static constexpr auto failureTitle = "Fehler beim Aktualisieren der Einstellungen";

    // Awaits the action; on success shows the success toast and returns its result, on failure
    // shows the error toast with the error's text, swallows the error and returns nothing.
    template <typename T>
    [[nodiscard]] static QCoro::Task<std::optional<T>>
    runFunctionWithToast(std::function<QCoro::Task<T>()> action,
                         std::chrono::milliseconds autoClose) {
        try {
            T result = co_await action();
            showSuccess(autoClose);
            co_return result;
        } catch (...) {
            showFailure(std::current_exception(), autoClose);
            co_return std::nullopt;
        }
    }

    // For actions without a result: true when it succeeded.
    [[nodiscard]] static QCoro::Task<bool>
    runFunctionWithToast(std::function<QCoro::Task<>()> action,
                         std::chrono::milliseconds autoClose) {
        try {
            co_await action();
            showSuccess(autoClose);
            co_return true;
        } catch (...) {
            showFailure(std::current_exception(), autoClose);
            co_return false;
        }
    }

    // The same for an operation that is already running.
    template <typename T>
    [[nodiscard]] static auto runFutureWithToast(QCoro::Task<T> running,
                                                 std::chrono::milliseconds autoClose) {
        auto shared = std::make_shared<QCoro::Task<T>>(std::move(running));
        return runFunctionWithToast(std::function<QCoro::Task<T>()>([shared]() -> QCoro::Task<T> {
                                        return std::move(*shared);
                                    }),
                                    autoClose);
    }

private:
    static void showSuccess(std::chrono::milliseconds autoClose) {
        ToastBuilder::showAutoCloseToast(QString::fromUtf8(successTitle), std::nullopt,
                                         ToastType::success, autoClose);
    }
    static void showFailure(std::exception_ptr error, std::chrono::milliseconds autoClose) {
        ToastBuilder::showAutoCloseToast(QString::fromUtf8(failureTitle),
                                         UncaughtErrors::describe(error), ToastType::error,
                                         autoClose);
    }
};

} // namespace larko
