#pragma once

#include "native_plugin.h"
#include "senvo_native_tools.h"

#include "desktop_window_utils/desktop_window_utils.h"
#include "sound_cues/sound_cue_player.h"
#include "start_at_login/start_at_login.h"

#include <memory>

class QWindow;

namespace senvo {

// The native side of this platform, built once by the app's composition root: the backends
// (X11 or Win32), the channels over them and the services the controllers use. Where a facility
// cannot work (global keys and pasting under Wayland, HID on a build without hidapi), it says so
// in the log and its calls fail with an "unavailable" native error.
class PlatformNativeTools {
public:
    PlatformNativeTools();
    ~PlatformNativeTools();

    SenvoNativeTools& tools() { return tools_; }
    // Start with the user's session: an XDG autostart entry, or the Windows Run value.
    StartAtLogin& startAtLogin() { return *startAtLogin_; }
    // The dictation's sound cues on the default output; loads nothing until asked to.
    SoundCuePlayer& soundCues() { return *soundCues_; }

    // The window operations on `window`, the client's top-level window, whether or not it has
    // the focus. Once the window is gone they only log.
    static std::unique_ptr<DesktopWindowUtils> createDesktopWindowUtils(QWindow* window);

private:
    std::unique_ptr<TextPaster> paster_;
    std::unique_ptr<KeyboardHook> keyboardHook_;
    std::unique_ptr<HidBackend> hid_;
    std::unique_ptr<WindowFocus> windowFocus_;
    SenvoNativePlugin plugin_;
    MethodChannelSenvoNativeTools platform_;
    SenvoNativeTools tools_;
    std::unique_ptr<StartAtLogin> startAtLogin_;
    std::unique_ptr<SoundCuePlayer> soundCues_;
};

} // namespace senvo
