/*
 * Feeds raw key events to a SetupHotkeysListenerBloc and checks which hotkey it publishes. The
 * rows of recording_data each drive a new bloc that begins with the same start hotkey, and only
 * the value left after the last step is compared. The other tests cover what the table cannot
 * show: switching listening off and on, the reset to the default, and the view's numbers and
 * display text. Values are read right after the calls without running an event loop, so the bloc
 * has to update them synchronously.
 */
#include "hotkey_setup/setup_hotkeys_listener_bloc.h"
#include "utils/key_events.h"

#include <QSignalSpy>
#include <QTest>

using namespace senvo;
namespace ids = senvo::LogicalKeyIds;
using Kind = SetupHotkeysListenerBloc::KeyEventKind;

namespace {

// Letters and digits are given by their character code, so 'k' stands beside the named ids in one
// integer field.
struct KeyStep {
    Kind kind;
    std::int64_t id;
};
using Steps = std::vector<KeyStep>;
using Keys = std::vector<LogicalKey>;

KeyStep down(std::int64_t id) {
    return {Kind::down, id};
}
KeyStep up(std::int64_t id) {
    return {Kind::up, id};
}
KeyStep repeat(std::int64_t id) {
    return {Kind::repeat, id};
}

// Keeps the given order, because the vectors are compared element by element: 'k' then Shift is
// not equal to Shift then 'k'.
Keys keys(std::initializer_list<std::int64_t> list) {
    Keys result;
    for (const auto id : list)
        result.push_back(LogicalKey{id});
    return result;
}

// No row presses this key, so finding it at the end proves that the steps published nothing.
const Keys start = keys({ids::metaRight});

} // namespace

// QtTest stores column values as meta types; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(Keys)

class SetupHotkeysListenerTest : public QObject {
    Q_OBJECT

private slots:
    void recording_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<Keys>("published");

        QTest::newRow("nothing pressed keeps the start") << Steps{} << start;
        QTest::newRow("lone modifier") << Steps{down(ids::controlLeft)} << keys({ids::controlLeft});
        QTest::newRow("modifier then letter")
            << Steps{down(ids::controlLeft), down('k')} << keys({ids::controlLeft, 'k'});
        QTest::newRow("letter then modifier, in pressed order")
            << Steps{down('k'), down(ids::shiftLeft)} << keys({'k', ids::shiftLeft});
        // Two keys fill the combination, so 'l' begins a new one. A letter alone is not published,
        // and Control + K from the second step remains.
        QTest::newRow("a third key starts over and, alone and no modifier, publishes nothing")
            << Steps{down(ids::controlLeft), down('k'), down('l')} << keys({ids::controlLeft, 'k'});
        QTest::newRow("a third key that is a modifier is the new hotkey")
            << Steps{down(ids::controlLeft), down('k'), down(ids::altRight)}
            << keys({ids::altRight});
        // Control is already released when 'k' goes down, yet both form the hotkey: keys may be
        // pressed one after the other.
        QTest::newRow("key-up never removes a key")
            << Steps{down(ids::controlLeft), up(ids::controlLeft), down('k'), up('k')}
            << keys({ids::controlLeft, 'k'});
        QTest::newRow("only letters record nothing") << Steps{down('a'), down('b')} << start;
        QTest::newRow("digit") << Steps{down(ids::altLeft), down('7')} << keys({ids::altLeft, '7'});
        // Escape comes first here: had it been taken as a key, the result would hold two keys.
        QTest::newRow("escape adds nothing")
            << Steps{down(ids::namedPlane + 27), down(ids::controlLeft)}
            << keys({ids::controlLeft});
        QTest::newRow("F key adds nothing")
            << Steps{down(ids::controlLeft), down(ids::f1 + 4)} << keys({ids::controlLeft});
        QTest::newRow("number pad adds nothing")
            << Steps{down(ids::controlLeft), down(ids::numpad0 + 1)} << keys({ids::controlLeft});
        QTest::newRow("arrow adds nothing")
            << Steps{down(ids::controlLeft), down(ids::arrowUp)} << keys({ids::controlLeft});
        QTest::newRow("non-ASCII letter adds nothing")
            << Steps{down(ids::shiftLeft), down(0xe4)} << keys({ids::shiftLeft});
        // The 'k' never had a key-down, so the repeat alone must not add it.
        QTest::newRow("repeats add nothing")
            << Steps{down(ids::controlLeft), repeat('k'), repeat(ids::controlLeft)}
            << keys({ids::controlLeft});
        // If the second Control counted, the combination would be full and 'k' would start over
        // instead of joining it.
        QTest::newRow("a held modifier's repeat is no second key")
            << Steps{down(ids::controlLeft), down(ids::controlLeft), down('k')}
            << keys({ids::controlLeft, 'k'});
        QTest::newRow("left and right are different keys")
            << Steps{down(ids::controlLeft), down(ids::controlRight)}
            << keys({ids::controlLeft, ids::controlRight});
    }
    void recording() {
        QFETCH(Steps, steps);
        QFETCH(Keys, published);
        auto bloc = SetupHotkeysListenerBloc::create(start);
        bloc->startListening();
        for (const KeyStep& step : steps)
            bloc->handleRawKeyEvent(step.kind, LogicalKey{step.id});
        QCOMPARE(bloc->hotkeys.value(), published);
    }

    void notListeningChangesNothing() {
        auto bloc = SetupHotkeysListenerBloc::create(start);
        QVERIFY(!bloc->isListening.value());
        bloc->handleRawKeyEvent(Kind::down, LogicalKey{ids::controlLeft});
        bloc->handleRawKeyEvent(Kind::down, LogicalKey{'k'});
        QCOMPARE(bloc->hotkeys.value(), start);
        QVERIFY(bloc->pressedKeys().empty());

        // Stopping in the middle forgets the half-pressed combination.
        bloc->startListening();
        // If this 'k' survived the stop, the last check would find 'k' and Shift instead of Shift
        // alone.
        bloc->handleRawKeyEvent(Kind::down, LogicalKey{'k'});
        bloc->stopListening();
        bloc->handleRawKeyEvent(Kind::down, LogicalKey{ids::controlLeft});
        bloc->startListening();
        bloc->handleRawKeyEvent(Kind::down, LogicalKey{ids::shiftLeft});
        QCOMPARE(bloc->hotkeys.value(), keys({ids::shiftLeft}));
    }

    void resetToDefault() {
        auto bloc = SetupHotkeysListenerBloc::create(keys({ids::controlLeft, 'k'}));
        bloc->startListening();
        bloc->handleRawKeyEvent(Kind::down, LogicalKey{ids::altLeft});
        // Created after startListening, so the single signal counted below is the one from the
        // reset ending the listening.
        QSignalSpy listening(bloc.get(), &SetupHotkeysListenerBloc::isListeningChanged);
        bloc->resetToDefault();
        QCOMPARE(bloc->hotkeys.value(), keys({ids::metaRight}));
        QVERIFY(!bloc->listening());
        QVERIFY(bloc->pressedKeys().empty());
        QCOMPARE(bloc->hotkeyText(), QStringLiteral("Win (Rechts)"));
        QCOMPARE(listening.count(), 1);
    }

    // What the modal reads: ids as numbers, and the display text of the published keys.
    void viewFace() {
        SetupHotkeysListenerBloc bloc;
        QSignalSpy changed(&bloc, &SetupHotkeysListenerBloc::hotkeysChanged);
        // JavaScript numbers are doubles, so an id handed in as a double has to become the same
        // integer key.
        bloc.setHotkeyList({QVariant(double(ids::metaRight))});
        QCOMPARE(bloc.hotkeys.value(), start);
        bloc.startListening();
        bloc.handleRawKeyEvent(Kind::down, LogicalKey{'k'});
        bloc.handleRawKeyEvent(Kind::down, LogicalKey{ids::controlLeft});
        QCOMPARE(bloc.hotkeyText(), QStringLiteral("Ctrl (Links) + K"));
        QCOMPARE(bloc.hotkeyList(), (QVariantList{qint64('k'), qint64(ids::controlLeft)}));
        // One change comes from setHotkeyList and one from Control joining 'k'; the 'k' alone
        // publishes nothing.
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_GUILESS_MAIN(SetupHotkeysListenerTest)
#include "tst_setup_hotkeys_listener.moc"
