/*
 * Awaits a task and turns its end, normal or by exception, into a TaskOutcome, logging or
 * reporting a failure first.
 */
#include "qml_outcome.h"

#include "uncaught_errors.h"

#include "larko_utils/log/log.h"

namespace larko {

QCoro::Task<TaskOutcome> toOutcome(QCoro::Task<> task, QString origin, FailureRoute route) {
    // Stays null unless the task throws, so this pointer alone decides which outcome is returned.
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = UncaughtErrors::describe(failure);
        // The uncaught-error handler writes its own log line.
        if (route == FailureRoute::uncaught)
            UncaughtErrors::report(origin, failure);
        else
            logLine(origin + QStringLiteral(" failed: ") + error);
        co_return TaskOutcome{false, error};
    }
    co_return TaskOutcome{true, {}};
}

} // namespace larko
