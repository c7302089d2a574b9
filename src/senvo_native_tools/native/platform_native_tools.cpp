/*
 * Picks the backends at compile time and, off Windows, partly at run time by Qt's platform name,
 * then wires them into one chain. The plugin gets raw pointers to the paster, keyboard hook, HID
 * backend and window focus; the method-channel platform talks to the plugin, and the tools talk to
 * that platform. Off Windows the factories ask the Qt application object, so it has to exist
 * before a PlatformNativeTools is built.
 */
#include "platform_native_tools.h"

#include "hid/hidapi_backend.h"
#include "larko_utils/log/log.h"

#include "sound_cues/qt_sound_cue_player.h"

#include <QGuiApplication>

#ifdef _WIN32
#include "windows/win32_adapters.h"
#else
#include "desktop_window_utils/qt_desktop_window_utils.h"
#include "linux_x11/x11_keyboard_hook.h"
#include "linux_x11/x11_text_paster.h"
#include "linux_x11/x11_window_focus.h"
#include "start_at_login/xdg_autostart.h"
#endif

namespace senvo {

namespace {

#ifndef _WIN32
bool onX11() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return true;
    // Wayland gives no client the keys of other applications or a way to type into them.
    larko::logLine(QStringLiteral("Global hotkeys and pasting need X11; not available on ") +
                   QGuiApplication::platformName());
    return false;
}
#endif

std::unique_ptr<TextPaster> createPaster() {
#ifdef _WIN32
    return std::make_unique<Win32TextPasterAdapter>();
#else
    return onX11() ? std::make_unique<X11TextPaster>() : nullptr;
#endif
}

// Compares the platform name itself instead of calling onX11(), as createWindowFocus() does too,
// so the log line about missing X11 appears once per construction, from createPaster(), and not
// three times.
std::unique_ptr<KeyboardHook> createKeyboardHook() {
#ifdef _WIN32
    return std::make_unique<Win32KeyboardHookAdapter>();
#else
    return QGuiApplication::platformName() == QLatin1String("xcb")
               ? std::make_unique<X11KeyboardHook>()
               : nullptr;
#endif
}

std::unique_ptr<WindowFocus> createWindowFocus() {
#ifdef _WIN32
    return std::make_unique<Win32WindowFocusAdapter>();
#else
    return QGuiApplication::platformName() == QLatin1String("xcb")
               ? std::make_unique<X11WindowFocus>()
               : nullptr;
#endif
}

std::unique_ptr<HidBackend> createHid() {
    return std::make_unique<HidapiBackend>();
}

std::unique_ptr<StartAtLogin> createStartAtLogin() {
#ifdef _WIN32
    return std::make_unique<Win32StartAtLogin>();
#else
    // Starts this very program, wherever it was installed.
    return std::make_unique<XdgAutostart>(QCoreApplication::applicationFilePath(),
                                          QStringLiteral("senvo"));
#endif
}

} // namespace

// Members are built in the order the class declares them, so the backends exist before plugin_
// takes their raw pointers, of which all but the HID one may be null. Destruction runs the other
// way and ends plugin_ before the backends it points to; moving a declaration can break both.
PlatformNativeTools::PlatformNativeTools()
    : paster_(createPaster())
    , keyboardHook_(createKeyboardHook())
    , hid_(createHid())
    , windowFocus_(createWindowFocus())
    , plugin_(paster_.get(), keyboardHook_.get(), hid_.get(), windowFocus_.get())
    , platform_(plugin_)
    , tools_(platform_)
    , startAtLogin_(createStartAtLogin())
    , soundCues_(std::make_unique<QtSoundCuePlayer>()) {}

PlatformNativeTools::~PlatformNativeTools() = default;

std::unique_ptr<DesktopWindowUtils> PlatformNativeTools::createDesktopWindowUtils(QWindow* window) {
#ifdef _WIN32
    return std::make_unique<Win32DesktopWindowUtils>(window);
#else
    return std::make_unique<QtDesktopWindowUtils>(window);
#endif
}

} // namespace senvo
