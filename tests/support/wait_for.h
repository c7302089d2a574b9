#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

namespace senvo::testing {

// Runs the event loop until the task ends and rethrows its failure. QCoro 0.8's waitFor never
// returns when the awaited task throws, so the failure is caught inside a wrapper first.
template <typename T> T runTask(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([](QCoro::Task<T> t, std::exception_ptr& f) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                f = std::current_exception();
            }
        }(std::move(task), failure));
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<T> result;
        QCoro::waitFor(
            [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& f) -> QCoro::Task<> {
                try {
                    r.emplace(co_await std::move(t));
                } catch (...) {
                    f = std::current_exception();
                }
            }(std::move(task), result, failure));
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

// The message a task fails with; an empty text when it succeeds.
template <typename T> QString failureOf(QCoro::Task<T>&& task) {
    try {
        runTask(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace senvo::testing
