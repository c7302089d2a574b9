#include "x11_text_paster.h"

#include "x11_clipboard.h"
#include "x11_key_typing.h"

#include "larko_utils/log/log.h"

#include <QClipboard>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <stdexcept>
#include <vector>

namespace senvo {

namespace {

// What tells clipboard managers that the content passes through and is not to be kept (the
// convention of password managers, which clipboard managers honour).
const QString transientHint = QStringLiteral("x-kde-passwordManagerHint");

// The text being pasted. Qt asks it for its data when an application requests the clipboard,
// which is how the paster learns that the target fetched the text.
class ServedText final : public QMimeData {
public:
    explicit ServedText(const QString& text, std::function<void()> onFetch)
        : onFetch_(std::move(onFetch)) {
        setText(text);
        setData(transientHint, QByteArrayLiteral("secret"));
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (mimeType != transientHint) // a manager checking the hint fetches no text
            onFetch_();
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void()> onFetch_;
};

} // namespace

// The paster's own X connection for key state and injected keys (UI thread only).
struct X11TextPaster::Keyboard {
    Display* display = nullptr;

    Keyboard() {
        display = XOpenDisplay(nullptr);
        if (!display)
            throw std::runtime_error("Cannot open the X display for pasting");
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
            XCloseDisplay(display);
            throw std::runtime_error("The X server has no XTest extension for pasting");
        }
    }
    ~Keyboard() { XCloseDisplay(display); }

    // Keycodes of modifiers that are down now. Caps Lock and Num Lock are states, not held keys.
    std::vector<KeyCode> heldModifiers() const {
        char keys[32];
        XQueryKeymap(display, keys);
        XModifierKeymap* map = XGetModifierMapping(display);
        const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
        std::vector<KeyCode> held;
        for (int modifier = 0; modifier < 8; ++modifier) {
            if (modifier == LockMapIndex)
                continue;
            for (int i = 0; i < map->max_keypermod; ++i) {
                const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
                if (code && code != numLock && (keys[code / 8] & (1 << (code % 8))))
                    held.push_back(code);
            }
        }
        XFreeModifiermap(map);
        return held;
    }

    void send(KeyCode code, bool down) const {
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    }

    void sendControlV(bool withShift) const {
        const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
        const KeyCode shift = withShift ? XKeysymToKeycode(display, XK_Shift_L) : 0;
        const KeyCode v = XKeysymToKeycode(display, XK_v);
        if (!control || !v || (withShift && !shift))
            throw std::runtime_error("The keyboard map has no Control or V key for pasting");
        send(control, true);
        if (shift)
            send(shift, true);
        send(v, true);
        send(v, false);
        if (shift)
            send(shift, false);
        send(control, false);
        XSync(display, False);
    }
};

X11TextPaster::X11TextPaster()
    : X11TextPaster(Timing{}) {}
X11TextPaster::X11TextPaster(Timing timing)
    : timing_(timing) {}
X11TextPaster::~X11TextPaster() = default;

QCoro::Task<> X11TextPaster::awaitHandsOff() {
    // A held Super or Control turns Ctrl+V into another shortcut: wait for the user's hands.
    QElapsedTimer clock;
    clock.start();
    auto held = keyboard_->heldModifiers();
    while (!held.empty() && clock.elapsed() < timing_.modifierWait.count()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        held = keyboard_->heldModifiers();
    }
    if (!held.empty()) {
        larko::logLine(QStringLiteral("Modifier keys still held; releasing them before pasting"));
        for (const auto code : held)
            keyboard_->send(code, false);
    }
}

QCoro::Task<PasteOutcome> X11TextPaster::type(QString text, FocusCheck stillFocused,
                                              PasteOptions options) {
    co_await awaitHandsOff();
    if (options.delayBeforePaste.count() > 0)
        co_await QCoro::sleepFor(options.delayBeforePaste);
    if (stillFocused && !stillFocused()) {
        larko::logLine(QStringLiteral("The window of the dictation lost the focus; not pasted"));
        co_return PasteOutcome::windowChanged;
    }
    X11KeyTyping keys(keyboard_->display);
    const QList<uint> characters = text.toUcs4();
    for (qsizetype i = 0; i < characters.size(); ++i) {
        if (characters[i] == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n')
            continue; // one line break, not two
        if (keys.escapeHeld() || (stillFocused && !stillFocused())) {
            larko::logLine(QStringLiteral("Typing stopped after %1 of %2 characters")
                               .arg(i)
                               .arg(characters.size()));
            co_return PasteOutcome::interrupted;
        }
        if (!keys.type(characters[i]))
            throw std::runtime_error("The keyboard map has no free key to type characters with");
        // Clients fetch a changed keyboard map before the key arrives; give them a moment.
        const auto pause = keys.remapped() ? std::max(options.keyInterval, timing_.afterRemap)
                                           : options.keyInterval;
        if (pause.count() > 0)
            co_await QCoro::sleepFor(pause);
    }
    co_return PasteOutcome::pasted;
}

QCoro::Task<PasteOutcome> X11TextPaster::paste(const QString& requested, FocusCheck stillFocused,
                                               PasteOptions options) {
    const QString text = requested; // the caller's string may be gone after the first suspension
    const auto turn = co_await turns_.waitForTurn();

    if (!keyboard_)
        keyboard_ = std::make_unique<Keyboard>();
    if (options.method == PasteMethod::typing)
        co_return co_await type(text, std::move(stillFocused), options);
    auto* clipboard = QGuiApplication::clipboard();

    const auto budget = timing_.clipboardReadBudget;
    const auto saved = co_await QtConcurrent::run([budget] { return readX11Clipboard(budget); });
    if (!saved)
        larko::logLine(QStringLiteral(
            "Clipboard content could not be read in time; it stays replaced by the pasted text"));

    // Shared with the served text, which may outlive this paste when nothing is restored.
    struct Times {
        QElapsedTimer clock;
        qint64 keystrokeAt = -1;
        qint64 lastFetchAt = -1;
    };
    const auto times = std::make_shared<Times>();
    times->clock.start();
    auto& clock = times->clock;
    clipboard->setMimeData(new ServedText(text, [times] {
        if (times->keystrokeAt >= 0) // a clipboard manager's copy before the keystroke is no paste
            times->lastFetchAt = times->clock.elapsed();
    }));

    co_await awaitHandsOff();
    if (options.delayBeforePaste.count() > 0)
        co_await QCoro::sleepFor(options.delayBeforePaste);

    // Checked last, after every wait: the user may have switched windows during any of them.
    const bool targetLeft = stillFocused && !stillFocused();
    if (targetLeft) {
        larko::logLine(QStringLiteral("The window of the dictation lost the focus; not pasted"));
    } else {
        times->keystrokeAt = clock.elapsed();
        keyboard_->sendControlV(options.method == PasteMethod::controlShiftV);

        // The target requests the text a few milliseconds after the keystroke, sometimes in
        // several requests (the list of formats, then the text).
        const auto graceUntil = times->keystrokeAt + timing_.fetchGrace.count();
        while (clock.elapsed() < graceUntil &&
               !(times->lastFetchAt >= 0 &&
                 clock.elapsed() - times->lastFetchAt >= timing_.settleAfterFetch.count()))
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (times->lastFetchAt >= 0 && options.delayBeforeRestore.count() > 0)
            co_await QCoro::sleepFor(options.delayBeforeRestore);
    }
    const bool fetched = times->lastFetchAt >= 0;
    if (!fetched && !targetLeft)
        larko::logLine(QStringLiteral("The focused application did not fetch the pasted text"));

    // Someone who copied something meanwhile keeps it.
    if (saved && clipboard->ownsClipboard()) {
        if (saved->owned)
            clipboard->setMimeData(toMimeData(*saved));
        else
            clipboard->clear();
    }
    co_return targetLeft ? PasteOutcome::windowChanged
    : fetched            ? PasteOutcome::pasted
                         : PasteOutcome::notTaken;
}

} // namespace senvo
