#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>

namespace senvo::testing {

namespace detail {

template <typename T> struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool finished = false;
};

template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, Outcome<T>* outcome, QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
    loop->quit();
}

} // namespace detail

// Runs the event loop until the task completes; returns its result or rethrows its failure.
// (QCoro::waitFor never returns when the task throws.)
template <typename T> T await(QCoro::Task<T> task) {
    QEventLoop loop;
    detail::Outcome<T> outcome;
    detail::drive(std::move(task), &outcome, &loop);
    if (!outcome.finished)
        loop.exec();
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The failure's message, or an empty text when the task succeeded.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace senvo::testing
