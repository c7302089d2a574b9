#pragma once

#include "desktop_window_utils.h"

namespace senvo {

// Window operations through Qt on the application's active window (X11 and any platform
// without a Win32 backend). Frameless and stay-on-top are window flags; dragging is the window
// manager's move started by startSystemMove. X11 has no frame brightness to set.
class QtDesktopWindowUtils final : public DesktopWindowUtils {
public:
    void initialize() override;
    void resize(double width, double height) override;
    void setWindowFloating(bool on) override;
    void setBrightness(larko::Brightness brightness) override;
    void enableWindowDrag() override;
    void minimize() override;
    void close() override;
};

} // namespace senvo
