#include "first_frame.h"
#include "support/resident_memory.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

// The floor: a bare Qt Quick window of the client's size with one filled item. Ends at its first
// frame; with `--resident-after-ms N` it stays N ms after that frame and prints its resident
// memory instead (the floor of the screens benchmark's memory rows).
int main(int argc, char* argv[]) {
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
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
