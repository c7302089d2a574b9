/*
 * Checks the translation of X keysyms to Windows virtual key codes, and the hook that reports
 * registered codes as down and up events. The injector plays key presses into the X server, the
 * hook passes matching ones to `collect`, and that appends them to `seen`, which is emptied before
 * each test. Delivery needs the event loop, so the tests first wait for the expected number of
 * events and then compare their order and content.
 */
#include "linux_x11/x11_key_codes.h"
#include "linux_x11/x11_keyboard_hook.h"

#include <QTest>

#include "x11_test_display.h"

#include <X11/XF86keysym.h>

using namespace senvo;

class X11KeyboardHookTest : public QObject {
    Q_OBJECT

    X11TestDisplay injector;
    QList<KeyCodeEvent> seen;
    KeyboardHook::Callback collect = [this](KeyCodeEvent e) { seen << e; };

private slots:
    void init() { seen.clear(); }

    void keysymsTranslate_data() {
        QTest::addColumn<qulonglong>("keysym");
        QTest::addColumn<int>("code");
        QTest::newRow("a") << qulonglong(XK_a) << 65;
        // Upper and lower case name the same key: a letter's code is that of its capital, 65 for A
        // up to 90 for Z.
        QTest::newRow("Z shifted") << qulonglong(XK_Z) << 90;
        QTest::newRow("0") << qulonglong(XK_0) << 48;
        QTest::newRow("9") << qulonglong(XK_9) << 57;
        // Keypad digits have codes of their own, 96 to 105, apart from 48 to 57 for the digit row.
        QTest::newRow("keypad 0") << qulonglong(XK_KP_0) << 96;
        QTest::newRow("keypad 9") << qulonglong(XK_KP_9) << 105;
        QTest::newRow("F1") << qulonglong(XK_F1) << 112;
        QTest::newRow("F15") << qulonglong(XK_F15) << 126;
        QTest::newRow("Control left") << qulonglong(XK_Control_L) << 162;
        QTest::newRow("Control right") << qulonglong(XK_Control_R) << 163;
        QTest::newRow("Shift left") << qulonglong(XK_Shift_L) << 160;
        QTest::newRow("Shift right") << qulonglong(XK_Shift_R) << 161;
        QTest::newRow("Alt left") << qulonglong(XK_Alt_L) << 164;
        QTest::newRow("Alt right") << qulonglong(XK_Alt_R) << 165;
        // AltGr shares code 165 with the right Alt key, so the two cannot be told apart by code.
        QTest::newRow("AltGr") << qulonglong(XK_ISO_Level3_Shift) << 165;
        QTest::newRow("Super left") << qulonglong(XK_Super_L) << 91;
        QTest::newRow("Super right") << qulonglong(XK_Super_R) << 92;
        QTest::newRow("space") << qulonglong(XK_space) << 32;
        QTest::newRow("Return") << qulonglong(XK_Return) << 13;
        QTest::newRow("BackSpace") << qulonglong(XK_BackSpace) << 8;
        QTest::newRow("Tab") << qulonglong(XK_Tab) << 9;
        QTest::newRow("Up") << qulonglong(XK_Up) << 38;
        QTest::newRow("Down") << qulonglong(XK_Down) << 40;
        QTest::newRow("Left") << qulonglong(XK_Left) << 37;
        QTest::newRow("Right") << qulonglong(XK_Right) << 39;
        QTest::newRow("media record") << qulonglong(XF86XK_AudioRecord) << 121;
        // A keysym without a counterpart gives -1, which is not a valid key code.
        QTest::newRow("no code") << qulonglong(XK_Multi_key) << -1;
    }
    void keysymsTranslate() {
        QFETCH(qulonglong, keysym);
        QFETCH(int, code);
        QCOMPARE(windowsKeyCodeFromKeysym(keysym), code);
    }

    void reportsRegisteredKeysWithoutGrabbing() {
        QVERIFY(injector.get());
        injector.createFocusedWindow();
        X11KeyboardHook hook;
        // Registers right Super, A, left Control and keypad 0. Events follow the order of the key
        // presses, not the order of this list.
        hook.start({92, 65, 162, 96}, collect);

        injector.key(XK_Super_R, true);
        injector.key(XK_Super_R, true); // a repeat: raw events carry none, the key stays down once
        injector.tap(XK_b);             // not registered
        injector.key(XK_Super_R, false);
        injector.tap(XK_a);
        injector.tap(XK_Control_L);
        injector.tap(XK_Control_R); // the other side is another key
        injector.tap(XK_KP_0);

        const QList<KeyCodeEvent> expected{
            {92, KeyCodeEventType::down},  {92, KeyCodeEventType::up},
            {65, KeyCodeEventType::down},  {65, KeyCodeEventType::up},
            {162, KeyCodeEventType::down}, {162, KeyCodeEventType::up},
            {96, KeyCodeEventType::down},  {96, KeyCodeEventType::up}};
        QTRY_COMPARE(seen.size(), expected.size());
        // Four registered keys with one down and one up each make eight events. The repeated
        // press, the B and the right Control must leave no trace between them.
        QCOMPARE(seen, expected);

        // The focused window got every key, the registered ones included.
        const auto received = injector.pressesReceived();
        // The B counts here although the hook did not report it: whether a key is registered makes
        // no difference to the focused window.
        QVERIFY(received.contains(XK_Super_R) && received.contains(XK_a) &&
                received.contains(XK_b) && received.contains(XK_Control_L));
    }

    void stopEndsReportingAndStartReplacesKeys() {
        X11KeyboardHook hook;
        hook.start({65}, collect);
        // The second start replaces the key set instead of adding to it, so the A yields nothing
        // and the B yields the two events awaited below.
        hook.start({66}, collect);
        injector.tap(XK_a);
        injector.tap(XK_b);
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0), (KeyCodeEvent{66, KeyCodeEventType::down}));

        hook.stop();
        injector.tap(XK_b);
        hook.start({67}, collect); // a later listener does not see keys from before it started
        injector.tap(XK_c);
        // Two events from the first B and two from the C make four; the B tapped while the hook
        // was stopped must not add any, so index 2 is the C going down.
        QTRY_COMPARE(seen.size(), 4);
        QCOMPARE(seen.at(2), (KeyCodeEvent{67, KeyCodeEventType::down}));
    }
};

QTEST_GUILESS_MAIN(X11KeyboardHookTest)
#include "tst_x11_keyboard_hook.moc"
