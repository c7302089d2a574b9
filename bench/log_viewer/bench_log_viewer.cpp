// Frame times while the log viewer scrolls through a full log history, from the first line to
// the last in even steps, each step waiting for the frame that shows it. The floor is a bare
// ListView of the same lines with a plain Text delegate in a window of the same size, scrolled
// the same way. Prints median, 95th percentile and worst step of both, and their ratio.
#include "core/app_core.h"
#include "signed_in_client.h"
#include "startup.h"

#include "larko_utils/log/log.h"
#include "senvo_native_tools/desktop_window_utils/desktop_window_utils.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int steps = 400;

struct Times {
    double median = 0, p95 = 0, worst = 0;
};

Times summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

// Scrolls `flickable` from top to bottom in `steps` steps; the time from each move to the
// frame that shows it.
std::vector<double> scroll(QQuickWindow& window, QQuickItem& flickable) {
    std::vector<double> ms;
    flickable.setProperty("contentY", 0);
    QTest::qWait(300);
    const qreal end = flickable.property("contentHeight").toReal() - flickable.height();
    for (int i = 1; i <= steps; ++i) {
        bool swapped = false;
        auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &window,
                                  [&] { swapped = true; });
        QElapsedTimer timer;
        timer.start();
        flickable.setProperty("contentY", end * i / steps);
        if (!QTest::qWaitFor([&] { return swapped; }, 2000))
            std::fprintf(stderr, "step %d: no frame within 2 s\n", i);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QObject::disconnect(c);
    }
    return ms;
}

QQuickItem* find(QQuickItem* root, const QString& name) {
    auto items = senvo::testing::shownItems(root, name);
    return items.value(0);
}

} // namespace

int main(int argc, char** argv) {
    senvo::prepareProcess();
    QGuiApplication app(argc, argv);
    larko::installLogMessageHandler();

    senvo::testing::SignedInClient client;
    client.start();
    client.client().appCore->platform.window.resize(450, 600);
    QTest::qWait(500);

    // A full history of lines of varied length, as a long session leaves it.
    QStringList lines;
    for (int i = 0; i < larko::LogHistory::defaultCapacity; ++i) {
        lines << QStringLiteral("Line %1: ").arg(i) +
                     QStringLiteral("Recording stopped, path: /home/user/recording ")
                         .repeated(1 + i % 3);
        larko::logLine(lines.back());
    }
    QTest::qWait(1000);

    QQuickItem* home = client.shown(QStringLiteral("homePage"));
    QQmlExpression open(qmlContext(home), home,
                        QStringLiteral("InformationPages.open(this, \"log\")"));
    auto* page = open.evaluate().value<QQuickItem*>();
    if (!page) {
        std::fprintf(stderr, "the log viewer did not open\n");
        return 1;
    }
    QTest::qWait(1000);
    QQuickItem* list = find(page, QStringLiteral("logList"));
    const auto viewer = summarise(scroll(client.window(), *list));

    // The floor: the same lines in a bare list, same window size.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window { width: 450; height: 600; visible: true\n"
                      "  property alias list: view\n"
                      "  ListView { id: view; anchors.fill: parent; clip: true\n"
                      "    delegate: Text { required property string modelData; width: "
                      "ListView.view.width; text: modelData; wrapMode: Text.WrapAnywhere } } }",
                      QUrl());
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* bare = window->property("list").value<QQuickItem*>();
    bare->setProperty("model", lines);
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "the bare list's window was never shown\n");
        return 1;
    }
    QTest::qWait(500);
    const auto floor = summarise(scroll(*window, *bare));
    delete window;

    std::printf("scrolling %d lines in %d steps, move to frame (ms)\n", int(lines.size()), steps);
    std::printf("%-12s %8s %8s %8s\n", "", "median", "p95", "worst");
    std::printf("%-12s %8.2f %8.2f %8.2f\n", "bare list", floor.median, floor.p95, floor.worst);
    std::printf("%-12s %8.2f %8.2f %8.2f\n", "log viewer", viewer.median, viewer.p95, viewer.worst);
    std::printf("%-12s %8.2f %8.2f %8.2f\n", "ratio", viewer.median / floor.median,
                viewer.p95 / floor.p95, viewer.worst / floor.worst);
    return 0;
}
