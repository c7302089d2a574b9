#include "native/platform_native_tools.h"

#include <QGuiApplication>
#include <QTest>

#include "x11_test_display.h"

using namespace senvo;

// The client's own wiring on X11: services -> channels -> native side -> real backends.
class PlatformNativeToolsTest : public QObject {
    Q_OBJECT

private slots:
    void hotkeyReachesTheServiceThroughTheWholeStack() {
        X11TestDisplay injector;
        PlatformNativeTools native;
        QList<KeyCodeEvent> seen;
        auto subscription =
            native.tools().hotkeys().listen({92}).listen([&](const KeyCodeEvent& e) { seen << e; });
        injector.tap(XK_Super_R);
        injector.tap(XK_Super_L);
        QTRY_COMPARE(
            seen, (QList<KeyCodeEvent>{{92, KeyCodeEventType::down}, {92, KeyCodeEventType::up}}));

        // After the clear only a new listener hears keys; its key arriving shows the earlier one
        // passed.
        QCoro::waitFor(native.tools().hotkeys().clearAll());
        QList<KeyCodeEvent> later;
        auto next = native.tools().hotkeys().listen({65}).listen(
            [&](const KeyCodeEvent& e) { later << e; });
        injector.tap(XK_Super_R);
        injector.tap(XK_a);
        QTRY_COMPARE(later.size(), 2);
        QCOMPARE(seen.size(), 2);
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    PlatformNativeToolsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_platform_native_tools.moc"
