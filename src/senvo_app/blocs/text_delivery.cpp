/*
 * Delivers a dictation's text to a target window, or to wherever the focus is when no window can
 * be named. deliver picks the target, optionsForWindow turns the application's names into a paste
 * profile, and pasteIntoWindow pastes and maps the outcome to silence or to an offer toast. The
 * toast's paste button leads through bringBackAndPaste back into pasteIntoWindow, so a second
 * change of window can end in another offer. Exceptions from a paste end in an error toast
 * instead.
 */
#include "text_delivery.h"

#include "paste_profiles.h"

#include "larko_components/toast/toast_builder.h"
#include "larko_utils/async/detached.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

namespace senvo {

namespace {

// A window manager hands the focus over a moment after it was asked to.
constexpr std::chrono::milliseconds activationWait{500};

// Uses nothing of TextDelivery, so the catch blocks can call it even when the object was destroyed
// during the awaited paste.
void showPasteError(const std::exception_ptr& failure) {
    const QString error = larko::UncaughtErrors::describe(failure);
    larko::logLine(QStringLiteral("Error pasting text: ") + error);
    larko::ToastBuilder::showAutoCloseToast(QStringLiteral("Error pasting text"), error,
                                            larko::ToastType::error);
}

} // namespace

TextDelivery::TextDelivery(Parts parts)
    : parts_(std::move(parts)) {}

QCoro::Task<> TextDelivery::deliver(QString text, std::optional<qint64> startWindow) {
    const QPointer<TextDelivery> alive(this);
    // With the setting off the start window is dropped here, so the lookup below chooses the
    // target, as it does when the start window is unknown.
    std::optional<qint64> window = parts_.onlyIntoStartWindow() ? startWindow : std::nullopt;
    if (!window) {
        // Wherever the focus is now, still the way that application takes text.
        try {
            window = co_await parts_.paste.focusedWindow();
        } catch (...) {
            larko::logLine(QStringLiteral("Cannot tell which window has the focus: ") +
                           larko::UncaughtErrors::describe(std::current_exception()));
        }
        if (!alive)
            co_return;
    }
    if (window) {
        co_await pasteIntoWindow(text, *window);
        co_return;
    }
    try {
        // Without a window id there is no application to look up, so no profile is chosen. False
        // means the text was not taken and ends in an offer to copy it.
        const bool pasted = co_await parts_.paste.text(text);
        if (alive && !pasted)
            offer(QString::fromUtf8(notTakenTitle), text, std::nullopt);
    } catch (...) {
        showPasteError(std::current_exception());
    }
}

QCoro::Task<PasteOptions> TextDelivery::optionsForWindow(qint64 window) {
    // Stays empty when the lookup fails; profileFor then matches no rule and returns standard.
    QStringList names;
    try {
        names = co_await parts_.paste.windowNames(window);
    } catch (...) {
        // Unknown application: the standard way.
        larko::logLine(QStringLiteral("Cannot tell the application of a window: ") +
                       larko::UncaughtErrors::describe(std::current_exception()));
    }
    const PasteProfile profile = profileFor(names, parts_.pasteRules());
    if (profile != PasteProfile::standard)
        larko::logLine(QStringLiteral("Pasting into %1 as %2")
                           .arg(names.join(QStringLiteral("/")), name(profile)));
    co_return pasteOptionsOf(profile);
}

QCoro::Task<> TextDelivery::pasteIntoWindow(QString text, qint64 window) {
    const QPointer<TextDelivery> alive(this);
    try {
        const PasteOptions options = co_await optionsForWindow(window);
        if (!alive)
            co_return;
        const auto outcome = co_await parts_.paste.textIntoWindow(text, window, options);
        if (!alive)
            co_return;
        // Only windowChanged hands the window on, which adds the paste button. After an
        // interruption part of the text is already there, and pasting the whole again would repeat
        // that part, so the toast offers the copy alone.
        switch (outcome) {
        case AutoPasteService::Outcome::pasted:
            break;
        case AutoPasteService::Outcome::notTaken:
            offer(QString::fromUtf8(notTakenTitle), text, std::nullopt);
            break;
        case AutoPasteService::Outcome::interrupted:
            offer(QString::fromUtf8(interruptedTitle), text, std::nullopt);
            break;
        case AutoPasteService::Outcome::windowChanged:
            larko::logLine(QStringLiteral("Not pasted: the focus left the dictation's window"));
            offer(QString::fromUtf8(windowChangedTitle), text, window);
            break;
        }
    } catch (...) {
        showPasteError(std::current_exception());
    }
}

// The text is a copy held by the coroutine, so it survives the suspensions even when the toast
// action that started this is gone.
QCoro::Task<> TextDelivery::bringBackAndPaste(QString text, qint64 window) {
    const QPointer<TextDelivery> alive(this);
    bool activated = false;
    try {
        activated = co_await parts_.paste.activateWindow(window);
        QElapsedTimer waiting;
        waiting.start();
        // No co_await inside the condition: g++ 12 evaluates it even when an earlier operand
        // has decided the result.
        while (activated && alive && waiting.elapsed() < activationWait.count()) {
            // Asked about every 10 ms for roughly half a second at most. Running out of time is no
            // error: the paste is tried anyway, and a windowChanged outcome brings a new offer.
            if (co_await parts_.paste.focusedWindow() == window)
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        }
    } catch (...) {
        showPasteError(std::current_exception());
        co_return;
    }
    if (!alive)
        co_return;
    if (!activated) {
        // Gone, or the system kept the focus: the copy is what remains.
        larko::logLine(QStringLiteral("The dictation's window could not be brought back"));
        offer(QString::fromUtf8(notTakenTitle), text, std::nullopt);
        co_return;
    }
    co_await pasteIntoWindow(text, window);
}

// The toast can outlive this object, so its actions hold a QPointer and their own copy of the
// text, and do nothing once the object is gone.
void TextDelivery::offer(const QString& title, const QString& text, std::optional<qint64> window) {
    const QPointer<TextDelivery> self(this);
    std::vector<larko::ToastAction> actions{{QString::fromUtf8(copyLabel), [self, text] {
                                                 if (self)
                                                     self->parts_.copyText(text);
                                             }}};
    if (window)
        actions.push_back({QString::fromUtf8(pasteLabel), [self, text, window] {
                               if (self)
                                   larko::runDetached(self->bringBackAndPaste(text, *window),
                                                      QStringLiteral("Pasting into the window of "
                                                                     "the dictation"));
                           }});
    larko::ToastBuilder::showAutoCloseToast(title, std::nullopt, larko::ToastType::warning,
                                            offerTime, std::move(actions));
}

} // namespace senvo
