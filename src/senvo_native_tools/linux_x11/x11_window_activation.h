#pragma once

#include <xcb/xcb.h>

class QWindow;

namespace senvo {

// Whether the running window manager handles _NET_ACTIVE_WINDOW (it lists it in _NET_SUPPORTED).
bool windowManagerActivates(xcb_connection_t* connection, xcb_window_t root,
                            xcb_atom_t activeWindow);
// Asks the window manager to activate `window` as a pager would: the user asked for it.
void requestActivationFromWindowManager(xcb_connection_t* connection, xcb_window_t root,
                                        xcb_window_t window, xcb_atom_t activeWindow);

// Gives the window the focus on Qt's X connection, stamped with the server's current time. Qt's
// own activation is stamped with the time of the last X event the client saw; when the request
// comes from outside the X server (a second start of the client, over a local socket), the
// focus has usually changed since, and the X server (or a window manager's focus-stealing
// prevention) ignores the older request. With a window manager the request goes to it as a
// pager's would, since the user asked for the window; without one the focus is set directly.
// Does nothing off X11 or before the window is mapped.
void activateX11Window(QWindow& window);

} // namespace senvo
