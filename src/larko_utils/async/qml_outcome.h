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

// Runs `task` to its end and reports how it ended; never throws.
[[nodiscard]] QCoro::Task<TaskOutcome> toOutcome(QCoro::Task<> task);

// The same, as a task QML can await with `.then`.
inline QCoro::QmlTask toQmlTask(QCoro::Task<> task) {
    return QCoro::QmlTask(toOutcome(std::move(task)));
}

} // namespace larko

Q_DECLARE_METATYPE(larko::TaskOutcome)
