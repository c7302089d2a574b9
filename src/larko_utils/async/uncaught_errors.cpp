/*
 * Passes failures to one process-wide handler that can be replaced at run time. setHandler and
 * report reach it through the same mutex, and describe supplies the text for the default log line.
 */
#include "uncaught_errors.h"

#include "larko_utils/log/log.h"

#include <mutex>

namespace larko::UncaughtErrors {

namespace {

void logOnly(const QString& origin, std::exception_ptr error) {
    logLine(QStringLiteral("Uncaught error in %1: %2").arg(origin, describe(error)));
}

struct State {
    std::mutex mutex;
    Handler handler = logOnly;
};

State& state() {
    // Built on first use, so it is ready even for calls made during static initialisation.
    static State s;
    return s;
}

} // namespace

Handler setHandler(Handler handler) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto previous = std::move(s.handler);
    // The stored handler is never left empty, as calling an empty std::function throws.
    s.handler = handler ? std::move(handler) : Handler(logOnly);
    return previous;
}

void report(const QString& origin, std::exception_ptr error) noexcept {
    try {
        Handler handler;
        {
            auto& s = state();
            std::lock_guard lock(s.mutex);
            // Copied so that the call happens unlocked; a handler that itself calls report or
            // setHandler would otherwise deadlock.
            handler = s.handler;
        }
        handler(origin, error);
    } catch (...) {
        // A failing handler must not take the process down; the log is the last resort.
        try {
            logOnly(origin, error);
        } catch (...) {
        }
    }
}

QString describe(std::exception_ptr error) {
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace larko::UncaughtErrors
