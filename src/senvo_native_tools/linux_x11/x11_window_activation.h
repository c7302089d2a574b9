#pragma once

class QWindow;

namespace senvo {

// Gives the window the focus on Qt's X connection, stamped with the server's current time. Qt's
// own activation is stamped with the time of the last X event the client saw; when the request
// comes from outside the X server (a second start of the client, over a local socket), the
// focus has usually changed since, and the X server (or a window manager's focus-stealing
// prevention) ignores the older request. With a window manager the request goes to it as a
// pager's would, since the user asked for the window; without one the focus is set directly.
// Does nothing off X11 or before the window is mapped.
void activateX11Window(QWindow& window);

} // namespace senvo
