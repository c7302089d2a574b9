#pragma once

#include "uncaught_errors.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <utility>

namespace larko {

// Starts a flow without awaiting it. A task that nobody awaits loses its exception silently,
// so this is the only sanctioned way to leave a task running: its failure goes to the
// uncaught-error handler with `origin` naming the flow. Every function returning a task is
// declared [[nodiscard]] (checked by the lint test), so a task is either awaited or passed here.
template <typename T> void runDetached(QCoro::Task<T>&& task, QString origin) {
    [](QCoro::Task<T> running, QString what) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            UncaughtErrors::report(what, std::current_exception());
        }
    }(std::move(task), std::move(origin));
}

} // namespace larko
