/*
 * Forwards the views' minimise, close and drag requests to the DesktopWindowUtils passed in, which
 * is held by reference and must outlive this object.
 */
#include "window_actions.h"

#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

namespace senvo {

WindowActions::WindowActions(DesktopWindowUtils& window, QObject* parent)
    : QObject(parent)
    , window_(window) {}

void WindowActions::minimize() {
    window_.minimize();
}

void WindowActions::close() {
    window_.close();
}

void WindowActions::startDrag() {
    window_.enableWindowDrag();
}

} // namespace senvo
