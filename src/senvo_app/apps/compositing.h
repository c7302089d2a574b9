#pragma once

namespace senvo {

// Whether this desktop can show a translucent window: on X11 only while a compositing manager
// runs (it owns the selection _NET_WM_CM_S<screen>); the other platforms always compose.
bool desktopShowsTranslucency();

} // namespace senvo
