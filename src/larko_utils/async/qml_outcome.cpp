#include "qml_outcome.h"

#include "uncaught_errors.h"

#include "larko_utils/log/log.h"

namespace larko {

QCoro::Task<TaskOutcome> toOutcome(QCoro::Task<> task, QString origin) {
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const QString error = UncaughtErrors::describe(failure);
        logLine(origin + QStringLiteral(" failed: ") + error);
        co_return TaskOutcome{false, error};
    }
    co_return TaskOutcome{true, {}};
}

} // namespace larko
