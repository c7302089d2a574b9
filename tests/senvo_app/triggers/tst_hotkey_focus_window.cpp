// The in-window hotkey as a user meets it: a page wrapped in HotkeyFocusHandled takes the
// keyboard focus when shown, and keys typed through XTest start and stop the dictation; keys
// outside the hotkey reach the rest of the window.
#include "fake_dictation_target.h"
#include "hotkey_focus/hotkey_focus_handler.h"
#include "qml_plugins.h"
#include "utils/key_events.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// Xlib last: its macros break Qt headers included after it.
#include "x11_test_display.h"

using namespace senvo;
using namespace senvo::LogicalKeyIds;

namespace {

const QByteArray sceneQml = R"(
import QtQuick
import Senvo.App

Item {
    id: root
    width: 300
    height: 200
    property var passedOn: []
    Keys.onPressed: (event) => { root.passedOn = root.passedOn.concat([event.key]) }

    HotkeyFocusHandled {
        objectName: "hotkeyFocus"
        anchors.fill: parent
        dictationBloc: null
        hotkeys: [8589934848, 107] // Control Left, K
        Rectangle { anchors.fill: parent; color: "white" }
    }
}
)";

} // namespace

class HotkeyFocusWindowTest : public QObject {
    Q_OBJECT

private slots:
    void typedHotkeyStartsAndStops() {
        X11TestDisplay x;
        QVERIFY(x.get());
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData(sceneQml, QUrl());
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* focusItem = root->findChild<QQuickItem*>(QStringLiteral("hotkeyFocus"));
        auto* handler = root->findChild<HotkeyFocusHandler*>(QStringLiteral("hotkeyFocusHandler"));
        QVERIFY(focusItem && handler);
        FakeDictationTarget dictation;
        handler->setDictationTarget(&dictation);

        QQuickWindow window;
        window.resize(300, 200);
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // No window manager on the test server: give the window the X input focus directly.
        XSetInputFocus(x.get(), static_cast<Window>(window.winId()), RevertToParent, CurrentTime);
        XSync(x.get(), False);
        QTRY_COMPARE(QGuiApplication::focusWindow(), &window);
        // Nobody asked for it: the wrapper took the focus on being shown.
        QTRY_VERIFY(focusItem->hasActiveFocus());

        x.key(XK_k, true);
        QTest::qWait(50);
        QCOMPARE(dictation.requests, QStringList{});
        x.key(XK_Control_L, true);
        QTRY_COMPARE(dictation.requests, QStringList{"start"});
        x.key(XK_k, false);
        QTRY_COMPARE(dictation.requests, (QStringList{"start", "stop key-up"}));
        x.key(XK_Control_L, false);
        QTRY_COMPARE(dictation.requests, (QStringList{"start", "stop key-up", "stop key-up"}));

        x.tap(XK_a);
        x.tap(XK_Escape);
        QTRY_COMPARE(root->property("passedOn").toList().size(), 2);
        const auto passedOn = root->property("passedOn").toList();
        QCOMPARE(passedOn.at(0).toInt(), int(Qt::Key_A));
        QCOMPARE(passedOn.at(1).toInt(), int(Qt::Key_Escape));
        QCOMPARE(dictation.requests.size(), 3);
    }
};

QTEST_MAIN(HotkeyFocusWindowTest)
#include "tst_hotkey_focus_window.moc"
