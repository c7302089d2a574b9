#pragma once

#include "native/native_backends.h"

#include <map>

struct xcb_connection_t;

namespace senvo {

// The focused top-level window on X11, over a connection of its own (UI thread only). With a
// window manager that names it (_NET_ACTIVE_WINDOW) that window; otherwise the top-level window
// that holds the input focus, or the one under the pointer while the focus follows the pointer.
// Activating goes through the window manager as a pager's request would (the user asked for the
// window) or, without one, raises the window and sets the input focus on the part of it that had
// the focus last.
class X11WindowFocus final : public WindowFocus {
public:
    X11WindowFocus();
    ~X11WindowFocus() override;

    [[nodiscard]] std::optional<WindowId> focusedWindow() override;
    bool activate(WindowId window) override;
    [[nodiscard]] QStringList namesOf(WindowId window) override;

private:
    void dropQueuedEvents();
    std::optional<WindowId> activeWindowOfWindowManager();
    // The child of the root that holds `window`; nothing once the window is gone.
    std::optional<WindowId> topLevelOf(WindowId window);

    xcb_connection_t* connection_ = nullptr;
    WindowId root_ = 0;
    unsigned activeWindowAtom_ = 0;
    // The window inside each top-level window that had the input focus when it was last seen.
    std::map<WindowId, WindowId> focusWithin_;
};

} // namespace senvo
