#include "first_frame.h"
#include "support/resident_memory.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

// The floor: a bare Qt Quick window of the client's size with one filled item. Ends at its first
// frame; with `--resident-after-ms N` it stays N ms after that frame and prints its resident
// memory instead (the floor of the screens benchmark's memory rows).
// With `--qml` the window is a QML file with one line of text instead: the least any page made
// with QML pays (the QML engine, fonts, text rendering), as a second floor beside the first.
int main(int argc, char* argv[]) {
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--qml") == 0) {
        QQmlApplicationEngine engine;
        engine.loadData(R"(
            import QtQuick
            Window {
                width: 450; height: 600; visible: true; color: "white"
                Text { anchors.centerIn: parent; text: "Anmelden"; font.pixelSize: 20 }
            })");
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!window)
            return 1;
        exitOnNextFrame(*window);
        return app.exec();
    }
    QQuickWindow window;
    window.resize(450, 600);
    window.setColor(Qt::white);
    if (argc == 3 && std::strcmp(argv[1], "--resident-after-ms") == 0) {
        const int settle = std::atoi(argv[2]);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &app,
            [settle] {
                QTimer::singleShot(settle, [] {
                    std::printf("resident-kib %ld\n", senvo::testing::residentKiB());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            },
            Qt::SingleShotConnection);
    } else {
        exitOnNextFrame(window);
    }
    window.show();
    return app.exec();
}
