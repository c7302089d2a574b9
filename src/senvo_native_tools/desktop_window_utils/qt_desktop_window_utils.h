#pragma once

#include "desktop_window_utils.h"

#include <QPointer>
#include <QWindow>

namespace senvo {

// Window operations through Qt (X11 and any platform without a Win32 backend) on the client's
// own window, whether or not it has the focus: a dictation client is used while another
// application has it. Frameless and stay-on-top are window flags; dragging is the window
// manager's move started by startSystemMove, or, where the window manager cannot move windows,
// the window following the pointer until the button is released. X11 has no frame brightness
// to set.
class QtDesktopWindowUtils final : public DesktopWindowUtils {
public:
    // `window`: the client's top-level window. Until its native window exists, and once it is
    // gone (closed or deleted), the operations only log.
    explicit QtDesktopWindowUtils(QPointer<QWindow> window);

    void initialize() override;
    void resize(double width, double height) override;
    void setWindowFloating(bool on) override;
    void setBrightness(larko::Brightness brightness) override;
    void enableWindowDrag() override;
    void minimize() override;
    void close() override;
    void bringToFront() override;

private:
    // The window to act on, or nullptr after logging why there is none.
    QWindow* existingWindow(const char* missingLine) const;

    QPointer<QWindow> window_;
};

} // namespace senvo
