#pragma once

// Qt first: Xlib's macros (None, Bool, Unsorted) break Qt headers included after them.
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Reads windows as the X server and a window manager see them, on a connection of its own.
// Under a bare Xvfb there is no window manager: a client's requests to it (stay on top,
// iconify) are client messages to the root window, which this observer records, so a test can
// tell what a window manager would have been asked to do with which window.
class X11WindowObserver {
public:
    X11WindowObserver()
        : display_(XOpenDisplay(nullptr)) {
        if (display_)
            XSelectInput(display_, DefaultRootWindow(display_), StructureNotifyMask);
    }
    ~X11WindowObserver() {
        if (display_)
            XCloseDisplay(display_);
    }
    X11WindowObserver(const X11WindowObserver&) = delete;
    X11WindowObserver& operator=(const X11WindowObserver&) = delete;

    Display* get() const { return display_; }

    // Whether the window exists as a top-level window (without a window manager nothing
    // reparents it).
    bool exists(Window window) const {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return false;
        const bool found = std::find(children, children + count, window) != children + count;
        if (children)
            XFree(children);
        return found;
    }

    // Whether `upper` is stacked above `lower`, both top-level windows.
    bool stackedAbove(Window upper, Window lower) const {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
            return false;
        // The children come from the bottom of the stack to its top.
        const auto* upperAt = std::find(children, children + count, upper);
        const auto* lowerAt = std::find(children, children + count, lower);
        const bool above =
            upperAt != children + count && lowerAt != children + count && upperAt > lowerAt;
        if (children)
            XFree(children);
        return above;
    }

    bool viewable(Window window) const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) &&
               attributes.map_state == IsViewable;
    }

    QSize size(Window window) const {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window, &attributes))
            return {};
        return {attributes.width, attributes.height};
    }

    // The window's top-left corner in root coordinates.
    QPoint position(Window window) const {
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y,
                                   &child))
            return {};
        return {x, y};
    }

    Window inputFocus() const {
        Window focus = 0;
        int revertTo = 0;
        XGetInputFocus(display_, &focus, &revertTo);
        return focus;
    }

    // Whether the window asks the window manager for a title bar and border (_MOTIF_WM_HINTS).
    bool wantsDecorations(Window window) const {
        const Atom hints = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, hints, 0, 5, False, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success ||
            !data)
            return true; // no hints: the window manager decorates
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        constexpr unsigned long decorationsGiven = 1UL << 1;
        const bool decorated = count < 3 || !(values[0] & decorationsGiven) || values[2] != 0;
        XFree(data);
        return decorated;
    }

    // The window's _NET_WM_STATE as a window manager would keep it: the property the client set
    // while the window was unmapped, changed by the client's requests seen since.
    QStringList netWmState(Window window) {
        QStringList state = atomsOf(window, "_NET_WM_STATE");
        for (const auto& request : requests(window)) {
            if (request.type != QLatin1String("_NET_WM_STATE"))
                continue;
            for (const auto& name : request.atoms) {
                const bool has = state.contains(name);
                const bool add = request.action == 1 || (request.action == 2 && !has);
                state.removeAll(name);
                if (add)
                    state << name;
            }
        }
        return state;
    }

    // Whether the client asked the window manager to iconify the window (WM_CHANGE_STATE).
    bool iconifyRequested(Window window) {
        const auto all = requests(window);
        return std::any_of(all.begin(), all.end(), [](const Request& r) {
            return r.type == QLatin1String("WM_CHANGE_STATE") && r.action == IconicState;
        });
    }

    // Forgets the requests seen so far.
    void clearRequests() {
        drain();
        requests_.clear();
    }

private:
    struct Request {
        Window window;
        QString type;
        long action;
        QStringList atoms;
    };

    QList<Request> requests(Window window) {
        drain();
        QList<Request> mine;
        for (const auto& r : requests_)
            if (r.window == window)
                mine << r;
        return mine;
    }

    void drain() {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type != ClientMessage || e.xclient.format != 32)
                continue;
            Request request{
                e.xclient.window, atomName(e.xclient.message_type), e.xclient.data.l[0], {}};
            if (request.type == QLatin1String("_NET_WM_STATE"))
                for (int i : {1, 2})
                    if (e.xclient.data.l[i])
                        request.atoms << atomName(static_cast<Atom>(e.xclient.data.l[i]));
            requests_ << request;
        }
    }

    QString atomName(Atom atom) const {
        char* name = XGetAtomName(display_, atom);
        const QString text = QString::fromLatin1(name ? name : "");
        if (name)
            XFree(name);
        return text;
    }

    QStringList atomsOf(Window window, const char* property) const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QStringList names;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64,
                               False, XA_ATOM, &type, &format, &count, &after, &data) != Success ||
            !data)
            return names;
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
            names << atomName(atoms[i]);
        XFree(data);
        return names;
    }

    Display* display_;
    QList<Request> requests_;
};
