#include "first_frame.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

// VmRSS of this process in KiB, or -1.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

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
                    std::printf("resident-kib %ld\n", residentKiB());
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
