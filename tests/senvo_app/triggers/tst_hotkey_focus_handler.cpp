// The settings' hotkey inside the client's window: which key events it takes, and which starts
// and stops it asks of the dictation.
#include "fake_dictation_target.h"
#include "hotkey_focus/hotkey_focus_handler.h"
#include "utils/key_events.h"
#include "utils/logical_key_listener.h"

#include <QCoreApplication>
#include <QHash>
#include <QTest>

using namespace senvo;
using namespace senvo::LogicalKeyIds;

namespace {

// Short names for the tables below. QHash::value gives 0 for a name that is not listed, without
// any error, so a new name must be added here before a row uses it.
const QHash<QString, qint64> keyIds{
    {"CtrlL", controlLeft}, {"CtrlR", controlRight}, {"Ctrl", control}, {"K", 'k'}, {"A", 'a'},
    {"Enter", enter},       {"MetaR", metaRight},
};

// Keeps the order of the names and any duplicates.
std::vector<LogicalKey> keys(const QStringList& names) {
    std::vector<LogicalKey> list;
    for (const auto& name : names)
        list.push_back(LogicalKey{keyIds.value(name)});
    return list;
}

} // namespace

// Calls the handler directly, without a window or real keys. Each call answers whether the key was
// taken, and the fake target records the starts and stops asked for, so both effects of an event
// are checked together.
class HotkeyFocusHandlerTest : public QObject {
    Q_OBJECT

private slots:
    // Events as "+Key" (down) and "-Key" (up).
    void keyEvents_data() {
        QTest::addColumn<QStringList>("hotkey");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QList<bool>>("handled");
        QTest::addColumn<QStringList>("requests");

        const QStringList ctrlK{"CtrlL", "K"};
        // A key of the hotkey is taken even while the hotkey is incomplete, so the rest of the
        // window does not see it.
        QTest::newRow("K alone is taken but starts nothing")
            << ctrlK << QStringList{"+K"} << QList<bool>{true} << QStringList{};
        // The start comes with the key that completes the set, whatever the order in the hotkey.
        QTest::newRow("Control Left while K is held starts")
            << ctrlK << QStringList{"+K", "+CtrlL"} << QList<bool>{true, true}
            << QStringList{"start"};
        // The handler does not remember that it has asked for a stop: -K asks once and -CtrlL asks
        // again.
        QTest::newRow("each key-up asks for a stop")
            << ctrlK << QStringList{"+CtrlL", "+K", "-K", "-CtrlL"}
            << QList<bool>{true, true, true, true}
            << QStringList{"start", "stop key-up", "stop key-up"};
        // A and Enter are refused, yet they do not disturb the held Control Left, so the +K at the
        // end still completes the hotkey.
        QTest::newRow("other keys pass on and change nothing")
            << ctrlK << QStringList{"+CtrlL", "+A", "-A", "+Enter", "+K"}
            << QList<bool>{true, false, false, false, true} << QStringList{"start"};
        // Control Right and the side-less Control have ids of their own and do not stand in for
        // Control Left. +K is taken but finds no partner held.
        QTest::newRow("keys compare by id: the other side and the side-less key pass on")
            << ctrlK << QStringList{"+CtrlR", "+Ctrl", "+K"} << QList<bool>{false, false, true}
            << QStringList{};
        // Key-ups are not matched with earlier key-downs, so a release whose press went elsewhere
        // still asks for a stop.
        QTest::newRow("a key-up without its key-down still asks for a stop")
            << ctrlK << QStringList{"-K"} << QList<bool>{true} << QStringList{"stop key-up"};
        QTest::newRow("one-key hotkey")
            << QStringList{"MetaR"} << QStringList{"+MetaR", "-MetaR"} << QList<bool>{true, true}
            << QStringList{"start", "stop key-up"};
        // An empty hotkey must not count as complete, which a plain check that all its keys are
        // held would make it.
        QTest::newRow("no hotkey: everything passes on")
            << QStringList{} << QStringList{"+CtrlL", "-CtrlL"} << QList<bool>{false, false}
            << QStringList{};
    }
    void keyEvents() {
        QFETCH(QStringList, hotkey);
        QFETCH(QStringList, events);
        QFETCH(QList<bool>, handled);
        QFETCH(QStringList, requests);

        FakeDictationTarget dictation;
        HotkeyFocusHandler handler;
        handler.setDictationTarget(&dictation);
        handler.setHotkeys(keys(hotkey));
        QList<bool> taken;
        for (const auto& event : events) {
            const LogicalKey key{keyIds.value(event.mid(1))};
            // The sign picks the call and its answer is collected, so handled needs one entry for
            // each event.
            taken << (event.startsWith('+') ? handler.keyDown(key) : handler.keyUp(key));
        }
        QCOMPARE(taken, handled);
        QCOMPARE(dictation.requests, requests);
    }

    // The held keys belong to one hotkey: a new one (a new settings record) starts empty.
    void newHotkeyForgetsHeldKeys() {
        FakeDictationTarget dictation;
        HotkeyFocusHandler handler;
        handler.setDictationTarget(&dictation);
        handler.setHotkeyIds({controlLeft, 'k'});
        QVERIFY(handler.keyDown(LogicalKey{controlLeft}));
        // Setting the same ids again also empties the held keys. Control Left is forgotten, so the
        // K below is taken but starts nothing.
        handler.setHotkeyIds({controlLeft, 'k'});
        QVERIFY(handler.keyDown(LogicalKey{'k'}));
        QCOMPARE(dictation.requests, QStringList{});
        QCOMPARE(handler.hotkeyIds(), (QList<qint64>{controlLeft, 'k'}));
    }

    // The listener's events: key repeats go on to the window; handled events are accepted.
    void listenerEventsAreAcceptedWhenHandled() {
        FakeDictationTarget dictation;
        HotkeyFocusHandler handler;
        handler.setDictationTarget(&dictation);
        handler.setHotkeyIds({metaRight});

        // The second argument marks a key repeat: it is false here and true for the repeat below.
        LogicalKeyEvent down(LogicalKey{metaRight}, false);
        handler.handlePressed(&down);
        QVERIFY(down.isAccepted());
        LogicalKeyEvent repeat(LogicalKey{metaRight}, true);
        handler.handlePressed(&repeat);
        // The repeat is left to the window although its key belongs to the hotkey, and it does not
        // ask for a second start.
        QVERIFY(!repeat.isAccepted());
        LogicalKeyEvent other(LogicalKey{'a'}, false);
        handler.handlePressed(&other);
        QVERIFY(!other.isAccepted());
        LogicalKeyEvent up(LogicalKey{metaRight}, false);
        handler.handleReleased(&up);
        QVERIFY(up.isAccepted());
        // Four events went in, but the repeat and the foreign key left no request behind.
        QCOMPARE(dictation.requests, (QStringList{"start", "stop key-up"}));
    }
};

QTEST_GUILESS_MAIN(HotkeyFocusHandlerTest)
#include "tst_hotkey_focus_handler.moc"
