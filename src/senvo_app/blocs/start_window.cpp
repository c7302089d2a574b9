/*
 * Finds the window a dictation should go to. An application-wide event filter notes the focused
 * foreign window when the pointer enters one of the client's windows, and windowOfStart falls back
 * on that note when the client itself holds the focus. The lookups are coroutines, so the note is
 * read or written only after checking that the tracker still exists.
 */
#include "start_window.h"

#include "larko_utils/async/detached.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

namespace senvo {

namespace {

bool isWindowOfThisClient(qint64 id) {
    // Listing windows needs a QGuiApplication; under a plain core application no window counts as
    // the client's. The handle is checked below because winId would create a native window where
    // there is none yet.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Menus and popups count too: the tray's menu has the focus while it is open.
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() && static_cast<qint64>(window->winId()) == id)
            return true;
    return false;
}

} // namespace

StartWindowTracker::StartWindowTracker(AutoPasteService& paste)
    : paste_(paste) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

StartWindowTracker::~StartWindowTracker() = default;

bool StartWindowTracker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && watched->isWindowType())
        larko::runDetached(rememberFocusedOtherWindow(),
                           QStringLiteral("Noting the window the user works in"));
    // False passes the event on to its window; true would swallow it.
    return false;
}

QCoro::Task<std::optional<qint64>> StartWindowTracker::focusedWindow() {
    try {
        co_return co_await paste_.focusedWindow();
    } catch (...) {
        larko::logLine(QStringLiteral("Cannot tell which window has the focus: ") +
                       larko::UncaughtErrors::describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<> StartWindowTracker::rememberFocusedOtherWindow() {
    const QPointer<StartWindowTracker> alive(this);
    const auto focused = co_await focusedWindow();
    // With window 7 noted and the client now focused, 7 stays.
    if (alive && focused && !isWindowOfThisClient(*focused))
        lastOtherWindow_ = focused;
}

QCoro::Task<std::optional<qint64>> StartWindowTracker::windowOfStart() {
    const QPointer<StartWindowTracker> alive(this);
    const auto focused = co_await focusedWindow();
    if (!alive)
        co_return std::nullopt;
    if (focused && isWindowOfThisClient(*focused))
        co_return lastOtherWindow_;
    co_return focused;
}

} // namespace senvo
