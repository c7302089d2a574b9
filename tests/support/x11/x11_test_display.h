#pragma once

// Qt first: Xlib's macros (None, Bool, Unsorted) break Qt headers included after them.
#include <QList>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// A second X client for the tests: injects keys with XTest, as a user's keyboard would, and owns
// a plain window that shows whether keys still reach the focused application.
class X11TestDisplay {
public:
    X11TestDisplay()
        : display_(XOpenDisplay(nullptr)) {}
    ~X11TestDisplay() {
        if (display_)
            XCloseDisplay(display_);
    }
    Display* get() const { return display_; }

    void key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                          CurrentTime);
        XSync(display_, False);
    }
    void tap(KeySym keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    // Printable ASCII as a keyboard types it, with Shift where the keymap needs it; false when a
    // character has no key.
    bool type(const QString& text) {
        for (const QChar c : text) {
            const KeySym keysym = c.unicode();
            const KeyCode code = XKeysymToKeycode(display_, keysym);
            if (code == 0)
                return false;
            const bool shift = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym;
            if (shift)
                key(XK_Shift_L, true);
            tap(keysym);
            if (shift)
                key(XK_Shift_L, false);
        }
        return true;
    }

    // The pointer, as a user's mouse moves it: to a point of the root window, and the left button.
    void movePointer(int x, int y) {
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XSync(display_, False);
    }
    void leftButton(bool down) { button(1, down); }
    void rightButton(bool down) { button(3, down); }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
        XSync(display_, False);
    }

    // A mapped window with the input focus that records the keysyms of its key presses.
    Window createFocusedWindow() {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        XSelectInput(display_, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(display_, window);
        for (XEvent e;;) {
            XNextEvent(display_, &e);
            if (e.type == MapNotify)
                break;
        }
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        return window;
    }

    // Key presses that reached the window so far.
    QList<KeySym> pressesReceived() {
        QList<KeySym> keys;
        while (XPending(display_)) {
            XEvent e;
            XNextEvent(display_, &e);
            if (e.type == KeyPress)
                keys << XLookupKeysym(&e.xkey, 0);
        }
        return keys;
    }

private:
    Display* display_;
};
