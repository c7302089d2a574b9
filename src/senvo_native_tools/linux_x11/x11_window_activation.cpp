/*
 * Brings a window to the focus either by asking the window manager or by setting the X input focus
 * directly. activateX11Window looks up the window's root, checks there whether the manager lists
 * the activation atom as supported, and picks the way from that. The check and the request take a
 * plain connection, so they also work on one that Qt does not own.
 */
#include "x11_window_activation.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace senvo {

namespace {

template <typename T> using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

bool windowManagerActivates(xcb_connection_t* connection, xcb_window_t root,
                            xcb_atom_t activeWindow) {
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096),
            nullptr),
        &std::free);
    // A missing property comes back as a reply of format 0, which counts as no support.
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an atom takes four: 40 bytes are 10 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == activeWindow)
            return true;
    return false;
}

void requestActivationFromWindowManager(xcb_connection_t* connection, xcb_window_t root,
                                        xcb_window_t window, xcb_atom_t activeWindow) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = activeWindow;
    event.data.data32[0] = 2; // source: a pager, i.e. the user's own request
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, because that is where a window manager
    // listens for such requests.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

void activateX11Window(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The handle is checked before winId is called, which would otherwise create the native
    // window.
    if (!x11 || !window.handle() || !window.isVisible())
        return;
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    // The reply names the root of the window's own screen, and its absence shows that the window
    // is gone.
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow != XCB_ATOM_NONE && windowManagerActivates(connection, root, activeWindow)) {
        requestActivationFromWindowManager(connection, root, id, activeWindow);
    } else {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    // XCB buffers requests; without the flush this one could wait until something else is sent.
    xcb_flush(connection);
}

} // namespace senvo
