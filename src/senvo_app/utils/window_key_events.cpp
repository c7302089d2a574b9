#include "utils/window_key_events.h"

#include "utils/key_event_mapping.h"

#include <QGuiApplication>
#include <QKeyEvent>

#if QT_CONFIG(xcb) && !defined(Q_OS_WIN)
#define SENVO_X11_KEYMAP
#include <QtGui/qguiapplication_platform.h>
// After Qt: Xlib's macros (None, Bool) break Qt headers included later.
#include <X11/Xlib.h>
#endif

namespace senvo {

namespace {

#ifdef SENVO_X11_KEYMAP
// The keysym on the first level of the first group of an X keycode. Asked of the server each
// time: Xlib's cached keymap is never refreshed here, as Qt reads the X events itself, and a
// key event is rare enough for one round trip.
std::optional<std::uint32_t> firstLevelKeysym(std::uint32_t keycode) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(display, &minKeycode, &maxKeycode);
    if (keycode < std::uint32_t(minKeycode) || keycode > std::uint32_t(maxKeycode))
        return std::nullopt;
    int keysymsPerKeycode = 0;
    KeySym* keysyms =
        XGetKeyboardMapping(display, static_cast<KeyCode>(keycode), 1, &keysymsPerKeycode);
    if (!keysyms)
        return std::nullopt;
    const KeySym keysym = keysymsPerKeycode > 0 ? keysyms[0] : NoSymbol;
    XFree(keysyms);
    return static_cast<std::uint32_t>(keysym);
}
#endif

} // namespace

std::optional<LogicalKey> logicalKeyFromKeyEvent(const QKeyEvent& event) {
#if defined(Q_OS_WIN)
    if (event.nativeVirtualKey() != 0)
        return logicalKeyFromWindowsKey(event.nativeVirtualKey(), event.nativeScanCode());
#elif defined(SENVO_X11_KEYMAP)
    // Qt's xcb platform reports the X keycode as the scan code; 0 means no X event behind it.
    if (event.nativeScanCode() != 0)
        if (const auto keysym = firstLevelKeysym(event.nativeScanCode()))
            return logicalKeyFromX11Keysym(*keysym);
#endif
    return logicalKeyFromQtKey(event.key(), event.modifiers());
}

} // namespace senvo
