/*
 * Checks how single key events are combined into one down and one up for a whole hotkey. A
 * HotkeyCombinerListener is given logical ids; once its stream is listened to, the fake platform
 * shows the key codes asked for, and events emitted on "keys" come back as combined events. The
 * table covers order, repeats, duplicates, unmapped keys and the record key. The other tests cover
 * the lifetime of the shared platform listener and an event with an unknown status.
 */
#include "blocs/hotkey_combiner_listener.h"

#include "fakes/fake_native_tools_platform.h"
#include "larko_utils/async/uncaught_errors.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QTest>

#include <memory>

using namespace senvo;

namespace {
constexpr qint64 metaRight = 8589934855LL, controlLeft = 8589934848LL, keyK = 'k', keyA = 'a';
// The tests expect f10 and mediaRecord to share the platform code 121, and sidelessControl to have
// no code, which shows as -1.
constexpr qint64 f10 = 4294969354LL, sidelessControl = 8589935088LL, mediaRecord = 4294970672LL;

QVariantMap keyEvent(int code, const QString& status) {
    return {{QStringLiteral("keyCode"), code}, {QStringLiteral("status"), status}};
}
} // namespace

class HotkeyCombinerTest : public QObject {
    Q_OBJECT

private slots:
    // Events are "d<code>" (down) or "u<code>" (up); the expected combined events in order.
    void combining_data() {
        QTest::addColumn<QList<qint64>>("hotkey");
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("default hotkey") << QList<qint64>{metaRight} << QList<int>{92}
                                        << QStringList{"d92", "u92"} << QStringList{"down", "up"};
        // A held key repeats its down event; three of them must still give one down, followed by
        // the up of the release.
        QTest::newRow("repeats give no further down")
            << QList<qint64>{metaRight} << QList<int>{92} << QStringList{"d92", "d92", "d92", "u92"}
            << QStringList{"down", "up"};
        // The order of pressing does not matter. Here d75 gives nothing, d162 completes the pair
        // and gives down, u75 gives up, and u162 finds nothing left to end.
        QTest::newRow("K then Control, release K then Control")
            << QList<qint64>{controlLeft, keyK} << QList<int>{162, 75}
            << QStringList{"d75", "d162", "u75", "u162"} << QStringList{"down", "up"};
        // One release is enough for the up: K is still held when the events end.
        QTest::newRow("Control then K")
            << QList<qint64>{controlLeft, keyK} << QList<int>{162, 75}
            << QStringList{"d162", "d75", "u162"} << QStringList{"down", "up"};
        QTest::newRow("one key of two gives nothing")
            << QList<qint64>{controlLeft, keyK} << QList<int>{162, 75}
            << QStringList{"d162", "u162"} << QStringList{};
        // 121 is both F10 and the record key, and the record key completes a hotkey by itself. So
        // the A that this hotkey also lists is not needed.
        QTest::newRow("F10 shares the record code")
            << QList<qint64>{f10, keyA} << QList<int>{121, 65} << QStringList{"d121", "u121"}
            << QStringList{"down", "up"};
        // The record key need not be part of the hotkey. While it holds the hotkey down, d65 adds
        // no second down, and the two releases together give one up.
        QTest::newRow("record key activates any hotkey")
            << QList<qint64>{keyA, keyK} << QList<int>{65, 75}
            << QStringList{"d121", "d65", "u121", "u65"} << QStringList{"down", "up"};
        // The -1 stays in the list as a key that no event here can press, so K alone must not
        // count as the whole hotkey.
        QTest::newRow("unmapped key never satisfies")
            << QList<qint64>{sidelessControl, keyK} << QList<int>{-1, 75}
            << QStringList{"d75", "u75"} << QStringList{};
        // The code list keeps both entries, but one press of the key satisfies them both.
        QTest::newRow("duplicates stay in the code list")
            << QList<qint64>{keyK, keyK} << QList<int>{75, 75} << QStringList{"d75", "u75"}
            << QStringList{"down", "up"};
        QTest::newRow("media record in the hotkey")
            << QList<qint64>{mediaRecord} << QList<int>{121} << QStringList{"d121", "u121"}
            << QStringList{"down", "up"};
    }
    // Runs one row: the codes are read after subscribing and before any event, then the events are
    // played and what was seen is compared as a whole, so extra events fail as well as missing
    // ones.
    void combining() {
        QFETCH(QList<qint64>, hotkey);
        QFETCH(QList<int>, codes);
        QFETCH(QStringList, events);
        QFETCH(QStringList, expected);
        FakeSenvoNativeToolsPlatform platform;
        HotkeyService service(platform);
        HotkeyCombinerListener combiner(service,
                                        std::vector<std::int64_t>(hotkey.begin(), hotkey.end()));
        QStringList seen;
        auto sub = combiner.stream().listen(
            [&](HotkeyEventType t) { seen << (t == HotkeyEventType::down ? "down" : "up"); });
        QCOMPARE(platform.listenedKeyCodes(), codes);
        // The first letter gives the status and the rest the code: "d162" becomes keyCode 162 with
        // "down". Anything not starting with d is sent as "up".
        for (const auto& e : events)
            platform.emitEvent(QStringLiteral("keys"),
                               keyEvent(e.mid(1).toInt(), e.startsWith('d')
                                                              ? QStringLiteral("down")
                                                              : QStringLiteral("up")));
        QCOMPARE(seen, expected);
    }

    // Two subscribers share one platform listener. The first cancel must leave it open for the
    // other, and the second must close it.
    void lastListenerLeavingEndsTheKeyListener() {
        FakeSenvoNativeToolsPlatform platform;
        HotkeyService service(platform);
        HotkeyCombinerListener combiner(service, {metaRight});
        bool done = false;
        auto a = combiner.stream().listen([](HotkeyEventType) {}, {}, [&] { done = true; });
        auto b = combiner.stream().listen([](HotkeyEventType) {});
        a.cancel();
        QVERIFY(platform.isListening(QStringLiteral("keys")));
        b.cancel();
        QVERIFY(!platform.isListening(QStringLiteral("keys")));
    }

    void brokenEventIsReportedAndListeningGoesOn() {
        QStringList reports;
        // The handler writes to a local list by reference, so it must be taken out before this
        // function returns.
        larko::UncaughtErrors::setHandler([&](const QString& origin, std::exception_ptr e) {
            reports << origin + ": " + larko::UncaughtErrors::describe(e);
        });
        FakeSenvoNativeToolsPlatform platform;
        HotkeyService service(platform);
        HotkeyCombinerListener combiner(service, {metaRight});
        QStringList seen;
        auto sub = combiner.stream().listen(
            [&](HotkeyEventType t) { seen << (t == HotkeyEventType::down ? "down" : "up"); });
        // "pressed" is neither of the known statuses, so it must end up as a report. The valid
        // event after it proves that the stream survived.
        platform.emitEvent(QStringLiteral("keys"), keyEvent(92, QStringLiteral("pressed")));
        platform.emitEvent(QStringLiteral("keys"), keyEvent(92, QStringLiteral("down")));
        // Done before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the handler pointing at dead locals.
        larko::UncaughtErrors::setHandler({});
        QCOMPARE(reports, QStringList{"hotkey events: Unknown key event status: pressed"});
        QCOMPARE(seen, QStringList{"down"});
    }
};

QTEST_GUILESS_MAIN(HotkeyCombinerTest)
#include "tst_hotkey_combiner.moc"
