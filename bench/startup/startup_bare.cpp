#include "first_frame.h"
#include "support/resident_memory.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <memory>

// The floors of the start-up and memory benchmarks, in a window of the client's size:
//   (no option)  a bare Qt Quick window with one filled item: no QML engine, no text;
//   --qml        a QML file with one line of text: the least any page made with QML pays (the
//                QML engine, fonts, text rendering).
// Ends at the first frame, printing its time; with `--resident-after-ms N` it stays N ms after
// that frame and prints its resident memory instead.
int main(int argc, char* argv[]) {
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype residentAt = arguments.indexOf(QStringLiteral("--resident-after-ms"));
    const int settleMs = residentAt > 0 ? arguments.value(residentAt + 1).toInt() : -1;

    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QQuickWindow> bareWindow;
    QQuickWindow* window = nullptr;
    if (arguments.contains(QStringLiteral("--qml"))) {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->loadData(R"(
            import QtQuick
            Window {
                width: 450; height: 600; visible: true; color: "white"
                Text { anchors.centerIn: parent; text: "Anmelden"; font.pixelSize: 20 }
            })");
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().value(0));
        if (!window)
            return 1;
    } else {
        bareWindow = std::make_unique<QQuickWindow>();
        window = bareWindow.get();
        window->resize(450, 600);
        window->setColor(Qt::white);
    }

    if (settleMs >= 0) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [settleMs] {
                QTimer::singleShot(settleMs, [] {
                    std::printf("resident-kib %ld\n", senvo::testing::residentKiB());
                    std::fflush(stdout);
                    QCoreApplication::quit();
                });
            },
            Qt::SingleShotConnection);
    } else {
        exitOnNextFrame(*window);
    }
    window->show();
    return app.exec();
}
