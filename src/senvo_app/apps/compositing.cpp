/*
 * Asks the X server whether a compositing manager owns the screen's selection, and takes a
 * platform plugin other than xcb as able to compose.
 */
#include "compositing.h"

#include <QGuiApplication>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define SENVO_HAS_XLIB 1
#endif

namespace senvo {

bool desktopShowsTranslucency() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
#ifdef SENVO_HAS_XLIB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    // False creates the atom if it is missing, so a screen without a manager simply has no owner.
    const Atom atom = XInternAtom(display, selection.constData(), False);
    return XGetSelectionOwner(display, atom) != 0;
#else
    return false;
#endif
}

} // namespace senvo
