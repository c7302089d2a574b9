// The key listener of the QML module in a real X11 window: keys typed through XTest as a
// keyboard would type them, read back as logical keys with their side, and keys the handler
// does not take reaching the item behind the listener.
#include "qml_plugins.h"
#include "utils/key_events.h"
#include "utils/logical_key_listener.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {
// Written before Xlib comes in: it defines KeyPress as a macro.
void sendAutoRepeatedPress(QWindow* window, Qt::Key key, const QString& text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, true);
    QGuiApplication::sendEvent(window, &event);
}
} // namespace

// Xlib last: its macros break Qt headers included after it.
#include "x11_test_display.h"

using namespace senvo;
using namespace senvo::LogicalKeyIds;

namespace {

// The listener takes every key its handler accepts; the root item records what it is passed.
const QByteArray sceneQml = R"(
import QtQuick
import Senvo.App

Item {
    id: root
    width: 200
    height: 100
    property var notAccepted: []
    property var passedOn: []
    Keys.onPressed: (event) => { root.passedOn = root.passedOn.concat([event.key]) }

    LogicalKeyListener {
        objectName: "listener"
        anchors.fill: parent
        focus: true
        onPressed: (event) => { event.accepted = !root.notAccepted.includes(event.keyId) }
        onReleased: (event) => { event.accepted = true }
    }
}
)";

struct Seen {
    QList<qint64> pressed;
    QList<QString> labels;
    QList<bool> autoRepeats;
    QList<qint64> released;
};

} // namespace

class LogicalKeyListenerTest : public QObject {
    Q_OBJECT

    X11TestDisplay x;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
    LogicalKeyListener* listener = nullptr;
    Seen seen;

    QList<int> passedOn() const {
        QList<int> keys;
        for (const auto& key : root->property("passedOn").toList())
            keys << key.toInt();
        return keys;
    }

private slots:
    void init() {
        QVERIFY(x.get());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/")); // where the static QML modules live
        QQmlComponent component(engine.get());
        component.setData(sceneQml, QUrl());
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setProperty("notAccepted", QVariantList{qint64(f1 + 4), qint64(numpad0)});
        listener = root->findChild<LogicalKeyListener*>(QStringLiteral("listener"));
        QVERIFY(listener);
        seen = {};
        connect(listener, &LogicalKeyListener::pressed, this, [this](LogicalKeyEvent* event) {
            seen.pressed << event->keyId();
            seen.labels << event->label();
            seen.autoRepeats << event->isAutoRepeat();
        });
        connect(listener, &LogicalKeyListener::released, this,
                [this](LogicalKeyEvent* event) { seen.released << event->keyId(); });

        window = std::make_unique<QQuickWindow>();
        window->resize(200, 100);
        root->setParentItem(window->contentItem());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // No window manager on the test server: give the window the X input focus directly.
        XSetInputFocus(x.get(), static_cast<Window>(window->winId()), RevertToParent, CurrentTime);
        XSync(x.get(), False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), window.get());
        QTRY_VERIFY(listener->hasActiveFocus());
    }
    void cleanup() {
        root.reset();
        window.reset();
        engine.reset();
    }

    void typedKeysKeepTheirSideAndTheirFirstLevel() {
        x.tap(XK_Control_L);
        x.tap(XK_Control_R);
        x.tap(XK_Shift_R);
        x.key(XK_Shift_L, true);
        x.tap(XK_a);
        x.tap(XK_1);
        x.key(XK_Shift_L, false);
        x.tap(XK_KP_0); // Num Lock is off on a fresh server: the key reads as Insert
        x.tap(XK_F5);
        x.tap(XK_Escape); // outside the table

        const QList<qint64> pressed{controlLeft, controlRight, shiftRight, shiftLeft,
                                    'a',         '1',          numpad0,    f1 + 4};
        QTRY_COMPARE(seen.pressed, pressed);
        QCOMPARE(seen.labels, (QList<QString>{"Control Left", "Control Right", "Shift Right",
                                              "Shift Left", "a", "1", "Numpad 0", "F5"}));
        QCOMPARE(seen.autoRepeats, QList<bool>(pressed.size(), false));
        QTRY_COMPARE(seen.released, (QList<qint64>{controlLeft, controlRight, shiftRight, 'a', '1',
                                                   shiftLeft, numpad0, f1 + 4}));
        // Only what the handler left unaccepted, and the key outside the table, went on.
        QTRY_COMPARE(passedOn(), (QList<int>{Qt::Key_Insert, Qt::Key_F5, Qt::Key_Escape}));
    }

    void numberPadKeyIsTheSameWithNumLock() {
        x.tap(XK_Num_Lock);
        x.tap(XK_KP_0);
        x.tap(XK_Num_Lock);
        QTRY_COMPARE(seen.pressed, QList<qint64>{numpad0});
        // Qt saw the digit: Num Lock was on.
        QTRY_COMPARE(passedOn(), (QList<int>{Qt::Key_NumLock, Qt::Key_0, Qt::Key_NumLock}));
    }

    // Events without native information (synthesized by Qt or the application) are read from
    // Qt's key code; the side of a modifier is then unknown.
    void synthesizedKeysUseQtsKeyCode() {
        QTest::keyClick(window.get(), Qt::Key_Control);
        QTest::keyClick(window.get(), Qt::Key_0, Qt::KeypadModifier);
        sendAutoRepeatedPress(window.get(), Qt::Key_A, QStringLiteral("a"));
        QTest::keyClick(window.get(), Qt::Key_Exclam); // outside the table

        QCOMPARE(seen.pressed, (QList<qint64>{control, numpad0, 'a'}));
        QCOMPARE(seen.labels, (QList<QString>{"Control", "Numpad 0", "a"}));
        QCOMPARE(seen.autoRepeats, (QList<bool>{false, false, true}));
        QCOMPARE(passedOn(), (QList<int>{Qt::Key_0, Qt::Key_Exclam}));
    }
};

QTEST_MAIN(LogicalKeyListenerTest)
#include "tst_logical_key_listener.moc"
