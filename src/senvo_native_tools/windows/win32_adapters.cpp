/*
 * Joins Qt's types and threads to the Win32 code. Key events come in on the hook's thread and are
 * queued to the adapter's own; a paste waits for its turn, runs on a pool thread and hands its
 * result back to the awaiting coroutine. Window ids are cast to and from window handles, while the
 * window operations and the login switch are passed straight on. The keyboard adapter's generation
 * counter ties `start`, `stop` and the queued events together, since events may still be waiting
 * when the listener changes.
 */
#include "win32_adapters.h"

#include "win32_text_paster.h"
#include "win32_window_focus.h"

#include "larko_utils/log/log.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace senvo {

namespace {

void logStd(const std::string& line) {
    larko::logLine(QString::fromStdString(line));
}

} // namespace

void Win32KeyboardHookAdapter::start(const QList<int>& keyCodes, Callback callback) {
    callback_ = std::move(callback);
    // Each event carries the number of its listener: one queued under 1 is dropped if a second
    // `start` has raised the counter to 2 before it is delivered.
    const unsigned generation = ++generation_;
    hook_.start(std::vector<int>(keyCodes.begin(), keyCodes.end()), [this, generation](
                                                                        int virtualKey, bool down) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, virtualKey, down] {
                // Counter and callback are read here and not on the hook's thread, so they need no
                // lock as long as `start` and `stop` are called on the adapter's thread.
                if (generation == generation_ && callback_)
                    callback_({virtualKey, down ? KeyCodeEventType::down : KeyCodeEventType::up});
            },
            Qt::QueuedConnection);
    });
}

void Win32KeyboardHookAdapter::stop() {
    // Raising the counter invalidates the events already queued, which stopping the hook cannot
    // take back.
    ++generation_;
    callback_ = {};
    hook_.stop();
}

QCoro::Task<PasteOutcome> Win32TextPasterAdapter::paste(const QString& requested,
                                                        FocusCheck stillFocused,
                                                        PasteOptions options) {
    // Copied before the first `co_await`: `requested` is a reference, and the caller's string may
    // be gone once the coroutine has been suspended.
    const std::wstring text = requested.toStdWString();
    // A local of the whole coroutine, so the turn is held through the paste, the restoring of the
    // clipboard included.
    const auto turn = co_await turns_.waitForTurn();
    // The waits not set here, such as the one for held modifier keys, keep the defaults of
    // `PasteTiming`.
    win32::PasteTiming timing;
    timing.delayBeforePaste = options.delayBeforePaste;
    timing.delayBeforeRestore = options.delayBeforeRestore;
    timing.keyInterval = options.keyInterval;
    const bool typing = options.method == PasteMethod::typing;
    // Log lines of the paste thread reach the log from there; logLine is thread-safe.
    const auto result = co_await QtConcurrent::run([text, stillFocused, timing, typing] {
        // Typing sends the characters as key events and leaves the clipboard alone; pasting
        // borrows the clipboard and sends Ctrl+V.
        return typing ? win32::typeText(text, timing, logStd, stillFocused)
                      : win32::pasteText(text, timing, logStd, stillFocused);
    });
    // `notTaken` comes only from pasting and `interrupted` only from typing.
    switch (result) {
    case win32::PasteResult::taken:
        co_return PasteOutcome::pasted;
    case win32::PasteResult::notTaken:
        co_return PasteOutcome::notTaken;
    case win32::PasteResult::interrupted:
        co_return PasteOutcome::interrupted;
    case win32::PasteResult::targetLeft:
        break;
    }
    co_return PasteOutcome::windowChanged;
}

std::optional<WindowId> Win32WindowFocusAdapter::focusedWindow() {
    const HWND window = win32::foregroundWindow();
    // Windows may have no foreground window for a moment, for example while the focus changes.
    if (!window)
        return std::nullopt;
    return static_cast<WindowId>(reinterpret_cast<quintptr>(window));
}

bool Win32WindowFocusAdapter::activate(WindowId window) {
    return win32::activateWindow(reinterpret_cast<HWND>(static_cast<quintptr>(window)));
}

QStringList Win32WindowFocusAdapter::namesOf(WindowId window) {
    QStringList names;
    for (const auto& name :
         win32::windowNames(reinterpret_cast<HWND>(static_cast<quintptr>(window))))
        names << QString::fromStdWString(name);
    return names;
}

// The QPointer turns null when the window is destroyed, and `handle()` is null before the platform
// window exists; both give a null handle.
Win32DesktopWindowUtils::Win32DesktopWindowUtils(QPointer<QWindow> window)
    : operations_(
          [window = std::move(window)]() -> HWND {
              // winId() would create a native window for a closed one: only an existing one.
              return window && window->handle() ? reinterpret_cast<HWND>(window->winId()) : nullptr;
          },
          logStd) {}

void Win32DesktopWindowUtils::initialize() {
    operations_.initialize();
}
void Win32DesktopWindowUtils::resize(double width, double height) {
    operations_.resize(width, height);
}
void Win32DesktopWindowUtils::setWindowFloating(bool on) {
    operations_.setWindowFloating(on);
}
void Win32DesktopWindowUtils::setBrightness(larko::Brightness brightness) {
    // The backend takes a bool, true for dark.
    operations_.setBrightness(brightness == larko::Brightness::dark);
}
void Win32DesktopWindowUtils::enableWindowDrag() {
    operations_.enableWindowDrag();
}
void Win32DesktopWindowUtils::minimize() {
    operations_.minimize();
}
void Win32DesktopWindowUtils::close() {
    operations_.close();
}
void Win32DesktopWindowUtils::bringToFront() {
    operations_.bringToFront();
}

// The path is taken once, at construction, and needs the QCoreApplication to exist by then.
// Separators are turned into backslashes for the registry command.
Win32StartAtLogin::Win32StartAtLogin()
    : run_(L"Senvo",
           QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString()) {}

} // namespace senvo
