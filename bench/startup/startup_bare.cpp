#include "first_frame.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

// The floor: a bare Qt Quick window of the client's size with one filled item.
int main(int argc, char* argv[]) {
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(450, 600);
    window.setColor(Qt::white);
    exitOnNextFrame(window);
    window.show();
    return app.exec();
}
