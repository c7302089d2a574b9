/*
 * Finds the window that has the keyboard focus, gives the focus back to a window later and reads a
 * window's class names, all on its own X connection. Where the window manager supports
 * _NET_ACTIVE_WINDOW, it is asked for the active window and for activation; otherwise the server's
 * input focus is read and set directly. Each lookup that finds an inner focus window remembers it
 * in focusWithin_ under its top-level window, and activate uses that entry when it has to set the
 * focus itself.
 */
#include "x11_window_focus.h"

#include "x11_window_activation.h"

#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace senvo {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* value) {
    return Reply<T>(value, &std::free);
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto answer = reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

void X11WindowFocus::dropQueuedEvents() {
    // Nothing is selected; what arrives are errors of unchecked requests on windows that went.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        std::free(event);
}

X11WindowFocus::X11WindowFocus() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even on failure, so the error has to be queried, and
    // the failed object still needs xcb_disconnect.
    if (xcb_connection_has_error(connection_)) {
        xcb_disconnect(connection_);
        throw std::runtime_error("Cannot open the X display to follow the focused window");
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // The display string may name a screen other than the first; its root is the one all later
    // queries use.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    root_ = screens.data->root;
    activeWindowAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
}

X11WindowFocus::~X11WindowFocus() {
    xcb_disconnect(connection_);
}

// An empty result means there is no manager to ask and the caller must look at the input focus
// itself; 0 means the manager is there but names no active window.
std::optional<WindowId> X11WindowFocus::activeWindowOfWindowManager() {
    // Only a running window manager keeps the property current; a stale one is not trusted.
    const auto root = static_cast<xcb_window_t>(root_);
    if (!windowManagerActivates(connection_, root, activeWindowAtom_))
        return std::nullopt;
    const auto active = reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, root, activeWindowAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // One window id is a single 32-bit item, hence exactly four bytes.
    if (!active || active->format != 32 || xcb_get_property_value_length(active.get()) != 4)
        return WindowId{0};
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(active.get()));
}

// Climbs from parent to parent until the next one is the root: with 30 inside 20 inside 10, and 10
// a child of the root, the result is 10. It is empty when a window on the way no longer exists,
// which activate also uses as an existence test.
std::optional<WindowId> X11WindowFocus::topLevelOf(WindowId window) {
    auto current = static_cast<xcb_window_t>(window);
    for (;;) {
        xcb_generic_error_t* error = nullptr;
        const auto tree =
            reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), &error));
        std::free(error);
        if (!tree) // destroyed meanwhile
            return std::nullopt;
        if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE)
            return current;
        current = tree->parent;
    }
}

std::optional<WindowId> X11WindowFocus::focusedWindow() {
    dropQueuedEvents();
    if (const auto managed = activeWindowOfWindowManager()) {
        if (*managed == 0)
            return std::nullopt;
        // The values 0 (none) and 1 (pointer root) are no windows, so only larger ones are
        // remembered.
        if (const auto focus = reply(
                xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT)
            focusWithin_[*managed] = focus->focus;
        return managed;
    }
    const auto focus =
        reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus || focus->focus == XCB_WINDOW_NONE)
        return std::nullopt;
    if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == root_) {
        // Keys go to the window under the pointer.
        const auto pointer = reply(xcb_query_pointer_reply(
            connection_, xcb_query_pointer(connection_, static_cast<xcb_window_t>(root_)),
            nullptr));
        if (!pointer || pointer->child == XCB_WINDOW_NONE)
            return std::nullopt;
        // The child reported for the root is a direct child of it, so no climb is needed.
        return WindowId{pointer->child};
    }
    const auto topLevel = topLevelOf(focus->focus);
    if (topLevel)
        focusWithin_[*topLevel] = focus->focus;
    return topLevel;
}

// With a window manager, true means only that the request was sent, as the manager may still
// decline it. Without one, it means that the server accepted the focus change.
bool X11WindowFocus::activate(WindowId window) {
    dropQueuedEvents();
    const auto id = static_cast<xcb_window_t>(window);
    if (!topLevelOf(window))
        return false;
    if (activeWindowOfWindowManager()) {
        requestActivationFromWindowManager(connection_, static_cast<xcb_window_t>(root_), id,
                                           activeWindowAtom_);
        xcb_flush(connection_);
        return true;
    }
    // The part of the window that had the focus, as long as it is still inside it.
    xcb_window_t target = id;
    if (const auto within = focusWithin_.find(window); within != focusWithin_.end()) {
        // The remembered window may have been destroyed or moved under another top-level window
        // since; then the entry is dropped and the top-level window itself gets the focus.
        if (topLevelOf(within->second) == window)
            target = static_cast<xcb_window_t>(within->second);
        else
            focusWithin_.erase(within);
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    // Setting the focus does not raise a window, so it is put on top separately. This request is
    // unchecked; an error from it lands in the queue that dropQueuedEvents empties.
    xcb_configure_window(connection_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Waits for the server's verdict: it refuses the focus, for example, for a window that is not
    // viewable.
    const auto error = reply(xcb_request_check(
        connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT, target,
                                                 XCB_CURRENT_TIME)));
    return !error;
}

QStringList X11WindowFocus::namesOf(WindowId window) {
    dropQueuedEvents();
    xcb_generic_error_t* error = nullptr;
    // The limit counts 32-bit units, so up to 1024 bytes are read.
    const auto property = reply(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, static_cast<xcb_window_t>(window),
                                                XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                               &error));
    std::free(error);
    if (!property || property->format != 8)
        return {};
    // Instance and class, each ended by a zero byte.
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(property.get())),
                           xcb_get_property_value_length(property.get()));
    QStringList names;
    // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty rest after the last zero byte,
    // which is skipped.
    for (const QByteArray& part : value.split('\0'))
        if (!part.isEmpty())
            names << QString::fromLocal8Bit(part);
    return names;
}

} // namespace senvo
