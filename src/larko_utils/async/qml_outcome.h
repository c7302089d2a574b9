#pragma once

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <exception>
#include <utility>

namespace larko {

// How an operation started from a view ended. A view awaits it with
// `bloc.operation().then(outcome => ...)`: QCoro's QML task never calls back for a task that
// throws, so every operation handed to QML ends in an outcome instead.
class TaskOutcome {
    Q_GADGET
    QML_VALUE_TYPE(taskOutcome)
    Q_PROPERTY(bool succeeded MEMBER succeeded CONSTANT)
    // The failure's technical text (English); views show their own German texts.
    Q_PROPERTY(QString errorText MEMBER errorText CONSTANT)

public:
    bool succeeded = false;
    QString errorText;

    bool operator==(const TaskOutcome&) const = default;
};

// Where the failure of an operation started by a view goes besides its outcome.
enum class FailureRoute {
    // The view handles it (an alert, a toast): it is only written to the log as
    // "<origin> failed: <error>", so it is not lost when no view looks at the outcome.
    log,
    // No view handles it (the view only waits for the end): it goes to the uncaught-error
    // handler, and with it to crash reporting, as a failure of a flow nobody awaits.
    uncaught,
};

// Runs `task` to its end and reports how it ended; never throws.
[[nodiscard]] QCoro::Task<TaskOutcome> toOutcome(QCoro::Task<> task, QString origin,
                                                 FailureRoute route = FailureRoute::log);

// The same, as a task QML can await with `.then`.
inline QCoro::QmlTask toQmlTask(QCoro::Task<> task, QString origin,
                                FailureRoute route = FailureRoute::log) {
    return QCoro::QmlTask(toOutcome(std::move(task), std::move(origin), route));
}

} // namespace larko

Q_DECLARE_METATYPE(larko::TaskOutcome)
