#pragma once

// Qt first: Xlib's macros (None, Bool, Unsorted) break Qt headers included after them.
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "x11_test_display.h"

// A person's mouse at the X server: moves the pointer and presses the left button through XTest,
// so the client gets the events a real mouse would send. Points are given in an item's own
// coordinates and mapped to where the X server shows the item's window.
class X11Pointer {
public:
    explicit X11Pointer(X11TestDisplay& input, int settleMs = 60)
        : input_(input)
        , settleMs_(settleMs) {}

    // A point of an item in the root window's coordinates.
    QPoint onScreen(const QQuickItem* item, QPointF local) const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(input_.get(), item->window()->winId(),
                              DefaultRootWindow(input_.get()), 0, 0, &x, &y, &child);
        return QPoint(x, y) + item->mapToScene(local).toPoint();
    }
    QPoint centreOf(const QQuickItem* item) const {
        return onScreen(item, {item->width() / 2, item->height() / 2});
    }

    // Lets the client read what the X server sent it.
    void settle() const { QTest::qWait(settleMs_); }

    void moveTo(QPoint at) { input_.movePointer(at.x(), at.y()); }
    void press() { input_.leftButton(true); }
    void release() { input_.leftButton(false); }

    void click(QPoint at) {
        moveTo(at);
        settle();
        press();
        settle();
        release();
        settle();
    }
    void clickCentre(const QQuickItem* item) { click(centreOf(item)); }

    // The top-left corner of the screen, where the pointer hovers over nothing of the client.
    void park() { moveTo({0, 0}); }

private:
    X11TestDisplay& input_;
    int settleMs_;
};
