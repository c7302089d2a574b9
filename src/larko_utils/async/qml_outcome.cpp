#include "qml_outcome.h"

#include "uncaught_errors.h"

namespace larko {

QCoro::Task<TaskOutcome> toOutcome(QCoro::Task<> task) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return TaskOutcome{false, UncaughtErrors::describe(failure)};
    co_return TaskOutcome{true, {}};
}

} // namespace larko
