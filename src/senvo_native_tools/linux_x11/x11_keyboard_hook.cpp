/*
 * Reads key presses and releases from the X server on a thread of its own and passes the watched
 * ones to a callback on the thread of the hook object. The first start opens the connection and
 * launches the reader, which translates each keycode through a table, filters it under the mutex
 * and queues a call to deliver. A generation number travels with each queued event, so that one
 * read before a later start or stop is dropped on arrival. Stopping wakes the reader through an
 * eventfd and joins it before the connection it reads from is closed.
 */
#include "x11_keyboard_hook.h"

#include "x11_key_codes.h"

#include "larko_utils/log/log.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <stdexcept>

namespace senvo {

X11KeyboardHook::X11KeyboardHook() = default;

X11KeyboardHook::~X11KeyboardHook() {
    // Destroying a std::thread that is still joinable would end the program, so the reader is
    // joined here.
    stop();
}

void X11KeyboardHook::open() {
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        throw std::runtime_error("Cannot open the X display for the keyboard hook");
    int event = 0, error = 0, major = 2, minor = 0;
    if (!XQueryExtension(display_, "XInputExtension", &xinputOpcode_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success) {
        // The null pointer makes the next start try to open the connection again.
        XCloseDisplay(display_);
        display_ = nullptr;
        throw std::runtime_error("The X server has no XInput 2 for the keyboard hook");
    }
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    // Master devices only: with all devices selected, a key would be reported once for the
    // physical keyboard and again for its master.
    XIEventMask eventMask{XIAllMasterDevices, sizeof(mask), mask};
    XISelectEvents(display_, DefaultRootWindow(display_), &eventMask, 1);
    // Selected before start returns: no key pressed after it is missed.
    XSync(display_, False);
    loadKeyMap();
    wakeFd_ = eventfd(0, EFD_CLOEXEC);
}

void X11KeyboardHook::loadKeyMap() {
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display_, &minKeycode, &maxKeycode);
    // -1 marks a keycode without a Windows key code; readEvents drops negative codes.
    keyCodeOfX_.fill(-1);
    for (int keycode = minKeycode; keycode <= maxKeycode && keycode < 256; ++keycode) {
        const auto base = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0);
        // Number-pad keys carry their digit on the second level: report them as digits, as
        // Windows does with Num Lock on.
        const auto shifted = XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 1);
        const bool keypadDigit = shifted >= XK_KP_0 && shifted <= XK_KP_9;
        keyCodeOfX_[keycode] = windowsKeyCodeFromKeysym(keypadDigit ? shifted : base);
    }
}

void X11KeyboardHook::start(const QList<int>& keyCodes, Callback callback) {
    if (!display_)
        open();
    {
        std::lock_guard lock(mutex_);
        watched_ = std::set<int>(keyCodes.begin(), keyCodes.end());
        // Raised under the same lock as the set, so the reader never pairs the new keys with the
        // old generation.
        ++generation_;
    }
    callback_ = std::move(callback);
    // A reader that was already started is kept; a repeated start only swaps the keys and the
    // callback.
    if (!reader_.joinable())
        reader_ = std::thread([this] { readEvents(); });
}

void X11KeyboardHook::stop() {
    {
        std::lock_guard lock(mutex_);
        watched_.clear();
        ++generation_;
    }
    callback_ = {};
    if (reader_.joinable()) {
        // An eventfd takes eight-byte values; a nonzero one makes it readable, which ends the
        // reader's endless poll.
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
        reader_.join();
    }
    if (display_) {
        XCloseDisplay(display_);
        display_ = nullptr;
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

void X11KeyboardHook::readEvents() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    for (;;) {
        // Emptied before poll, because Xlib may have read several events from the socket at once
        // and poll sees only what is still in the socket.
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                // Xlib caches the keyboard map, so its copy is refreshed before the table is
                // rebuilt from it.
                XRefreshKeyboardMapping(&event.xmapping);
                loadKeyMap();
                continue;
            }
            if (event.type != GenericEvent || event.xcookie.extension != xinputOpcode_ ||
                !XGetEventData(display_, &event.xcookie))
                continue;
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            // Copied out now, since raw points into data that XFreeEventData releases.
            const int keycode = raw->detail;
            const bool down = event.xcookie.evtype == XI_RawKeyPress;
            XFreeEventData(display_, &event.xcookie);
            const int code = keycode >= 0 && keycode < 256 ? keyCodeOfX_[keycode] : -1;
            if (code < 0)
                continue;
            unsigned generation = 0;
            {
                std::lock_guard lock(mutex_);
                if (!watched_.contains(code))
                    continue;
                generation = generation_;
            }
            QMetaObject::invokeMethod(
                this,
                [this, code, down, generation] {
                    deliver({code, down ? KeyCodeEventType::down : KeyCodeEventType::up},
                            generation);
                },
                Qt::QueuedConnection);
        }
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & (POLLERR | POLLHUP)) {
            larko::logLine(QStringLiteral("Keyboard hook lost its X connection"));
            return;
        }
    }
}

void X11KeyboardHook::deliver(KeyCodeEvent event, unsigned generation) {
    {
        // An event queued under generation 1 finds 2 after a stop and is dropped. The lock covers
        // only this comparison, so the reader is not held up while the callback runs.
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
    }
    if (callback_)
        callback_(event);
}

} // namespace senvo
