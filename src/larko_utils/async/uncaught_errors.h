#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace larko {

// The one place where failures of work nobody awaits end up: a failed detached task, a
// background load, a callback that threw. The default handler writes a log line; crash
// reporting installs its own (which should log as well).
namespace UncaughtErrors {

using Handler = std::function<void(const QString& origin, std::exception_ptr error)>;

// Replaces the handler; an empty one restores the default. Returns the previous handler.
Handler setHandler(Handler handler);

// Hands a failure to the handler. Never throws.
void report(const QString& origin, std::exception_ptr error) noexcept;

// The exception's message, for log lines and toasts ("unknown error" for non-std exceptions).
QString describe(std::exception_ptr error);

} // namespace UncaughtErrors

} // namespace larko
