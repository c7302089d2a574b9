#pragma once

#include "larko_utils/utils/brightness.h"

namespace senvo {

// Operations on the client's own window, whether or not it has the focus. None of them fails
// towards its caller: when they cannot act (the window does not exist, nothing to set on this
// platform) they write a log line.
class DesktopWindowUtils {
public:
    virtual ~DesktopWindowUtils() = default;

    // The window loses its native title bar; the client draws its own header.
    virtual void initialize() = 0;
    // Width and height in logical pixels.
    virtual void resize(double width, double height) = 0;
    virtual void setWindowFloating(bool on) = 0;
    virtual void setBrightness(larko::Brightness brightness) = 0;
    // The system moves the window with the pointer until the button is released.
    virtual void enableWindowDrag() = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;
    // Shows the window again (also when hidden or minimised), puts it above the others and gives
    // it the focus, as far as the window manager allows. A closed window stays closed.
    virtual void bringToFront() = 0;
};

} // namespace senvo
