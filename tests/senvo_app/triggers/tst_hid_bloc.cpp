/*
 * Checks how a HidBloc turns USB HID events into dictation requests, LED commands and connection
 * states, with fakes for the native platform, the window and the dictation. Events enter through
 * the fake platform, pass the UsbHidService and reach the bloc; the results are read from the
 * bloc's values, the requests of the fake dictation and the calls the platform recorded. Devices
 * become known in two ways, by one initial listing and by the later watch events, and several
 * tests pin down how the two interact. Platform answers must be queued before a bloc is created,
 * because it asks for the listing at once.
 */
#include "blocs/hid_bloc.h"

#include "fake_dictation_target.h"

#include "blocs/navigation_bloc.h"
#include "fakes/fake_native_tools_platform.h"
#include "fakes/fake_window_utils.h"
#include "fakes/memory_key_value_store.h"
#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <QTest>

#include <memory>

using namespace senvo;
using Kind = NavigationState::Kind;

Q_DECLARE_METATYPE(senvo::ButtonSet)

namespace {
// Channel names of the fake platform, with vendor and product id in decimal. They must match the
// names the bloc listens on, or the checks that a channel is not listened to would pass without
// meaning anything.
const QString connections = QStringLiteral("connections");
const QString speechMikeReports = QStringLiteral("reports:2321:3100");
const QString footPedalEvents = QStringLiteral("events:1133:49948");

QVariantMap device(int vendorId, int productId) {
    return {{QStringLiteral("vendorId"), vendorId}, {QStringLiteral("productId"), productId}};
}
const QVariantMap speechMike = device(2321, 3100);
const QVariantMap footPedal = device(1133, 49948);

// A report of the 9-byte layout with the given bytes 7 and 8.
QVariantMap report(int byte7, int byte8) {
    // The 0x80 in byte 0 marks a button event; with 0x81 there, the same layout is ignored, as the
    // row "no event code" shows.
    return {{QStringLiteral("data"), QVariantList{0x80, 0, 0, 0, 0, 0, 0, byte7, byte8}}};
}
// Bit 0x01 of byte 8 is the record button.
const QVariantMap recordDown = report(0, 0x01);
const QVariantMap nothingDown = report(0, 0);

// The expected LED command: 9 bytes, 2 in byte 0 and the LED state in byte 6, which is 0x20 from
// the press of the record button and 0 after its release.
QByteArray led(int byte6) {
    QByteArray bytes(9, '\0');
    bytes[0] = 2;
    bytes[6] = static_cast<char>(byte6);
    return bytes;
}
} // namespace

class HidBlocTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // The order of these members matters: each is built from ones above it, and the bloc comes
        // after all it refers to, so it is also destroyed before them.
        MemoryKeyValueStore store;
        AppSettingsBloc settings{store};
        FakeWindowUtils window;
        NavigationBloc navigation{settings, window};
        FakeSenvoNativeToolsPlatform platform;
        UsbHidService usbHid{platform};
        FakeDictationTarget dictation;
        std::unique_ptr<HidBloc> bloc;
        QStringList uncaught;

        // `listed`: the answer to the initial listing, a list or an error.
        explicit Fixture(FakeSenvoNativeToolsPlatform::Answer listed = QVariantList{}) {
            // Set before the bloc exists, so that errors during its construction are collected
            // too. The handler is shared by the whole process, so only one Fixture may live at a
            // time.
            larko::UncaughtErrors::setHandler([this](const QString& origin, std::exception_ptr e) {
                uncaught << origin + ": " + larko::UncaughtErrors::describe(e);
            });
            platform.answer(QStringLiteral("listDevices"), std::move(listed));
            // One answer for each LED write; the tests send at most four through this platform.
            for (int i = 0; i < 10; ++i)
                platform.answer(QStringLiteral("sendData"), true);
            bloc = std::make_unique<HidBloc>(dictation, navigation, usbHid);
        }
        // The handler points to this fixture, so it is removed before the members, among them the
        // list it writes to, are destroyed.
        ~Fixture() { larko::UncaughtErrors::setHandler({}); }

        // Each event carries the complete list of present devices, not a difference: an empty list
        // means that all of them are gone.
        void watch(const QVariantList& list) { platform.emitEvent(connections, list); }
        void speechMikeSends(const QVariantMap& r) { platform.emitEvent(speechMikeReports, r); }
        QList<QByteArray> ledCommands() const {
            QList<QByteArray> sent;
            for (const auto& call : platform.calls())
                if (call.method == "sendData")
                    sent << call.arguments.value("data").toByteArray();
            return sent;
        }
        // Holds the latest change only. The tests dereference it, so a watch event that changes
        // something has to come first.
        std::optional<HidDeviceConnectionStatus> status() const {
            return bloc->connectionStatus.value();
        }
    };

private slots:
    void connectedDeviceIsListenedToAtOnceButReportedOnlyByTheWatch() {
        Fixture f(QVariantList{speechMike, footPedal});
        QVERIFY(f.platform.isListening(connections));
        QVERIFY(f.platform.isListening(speechMikeReports));
        QVERIFY(f.platform.isListening(footPedalEvents)); // unsupported: element events only
        // The SpeechMike is read through its raw reports, so no element events are requested for
        // it.
        QVERIFY(!f.platform.isListening(QStringLiteral("events:2321:3100")));
        QCOMPARE(f.bloc->devices.value().size(), size_t(2));
        // The listing fills devices, while connectedDevices waits for the first watch event.
        QCOMPARE(f.bloc->connectedDevices.value(), QVariantMap{});

        f.platform.emitEvent(footPedalEvents,
                             QVariantMap{{"usage", 1}, {"usagePage", 9}, {"value", 1}});
        QCOMPARE(f.bloc->lastKeyEvent.value()->usage, 1);

        // The watch is compared with the initial listing: the SpeechMike is already known and
        // gives no change, while the missing pedal is reported as disconnected although no watch
        // event ever named it.
        f.watch({speechMike});
        QCOMPARE(f.bloc->connectedDevices.value(), (QVariantMap{{"2321:3100", true}}));
        QCOMPARE(f.status()->toString(),
                 "HidDeviceConnectionStatus(device: 1133:49948, isConnected: false)");
        QVERIFY(!f.platform.isListening(footPedalEvents));
        QVERIFY(f.platform.isListening(speechMikeReports));
        QCOMPARE(f.uncaught, QStringList{});
    }

    void speechMikeThatLeavesAndComesBackIsListenedToAgain() {
        Fixture f;
        QVERIFY(!f.platform.isListening(speechMikeReports));
        f.watch({speechMike, speechMike}); // one entry per interface
        QVERIFY(f.platform.isListening(speechMikeReports));
        QCOMPARE(f.status()->toString(),
                 "HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)");

        f.watch({});
        QVERIFY(!f.platform.isListening(speechMikeReports));
        QCOMPARE(f.bloc->connectedDevices.value(), QVariantMap{});
        QVERIFY(!f.status()->isConnected);

        f.watch({speechMike});
        QVERIFY(f.platform.isListening(speechMikeReports));
        f.speechMikeSends(recordDown); // decoded by a fresh decoder
        QCOMPARE(f.bloc->pressedButtons.value(), ButtonSet{SpeechMikeButton::record});
        QCOMPARE(f.dictation.requests, QStringList{"start"});
    }

    // hidapi lists a device once per interface: each is still one device with one change.
    void deviceListedPerInterfaceIsOneDevice() {
        Fixture f(QVariantList{speechMike, speechMike});
        QCOMPARE(f.bloc->devices.value().size(), size_t(1));
        QStringList changes;
        auto subscription = f.bloc->connectionStatus.listen([&](const auto& status) {
            if (status)
                changes << status->toString();
        });
        changes.clear(); // the current value, replayed

        // The SpeechMike is known from the listing, so only the pedal is new, and its two entries
        // give one change.
        f.watch({speechMike, footPedal, speechMike, footPedal});
        QCOMPARE(f.bloc->devices.value().size(), size_t(2));
        QCOMPARE(f.bloc->connectedDevices.value(),
                 (QVariantMap{{"2321:3100", true}, {"1133:49948", true}}));
        QCOMPARE(changes,
                 QStringList{"HidDeviceConnectionStatus(device: 1133:49948, isConnected: true)"});

        f.watch({});
        // Skips the pedal's connection checked above; both devices leave with one event but are
        // reported one by one.
        QCOMPARE(
            changes.mid(1),
            (QStringList{"HidDeviceConnectionStatus(device: 2321:3100, isConnected: false)",
                         "HidDeviceConnectionStatus(device: 1133:49948, isConnected: false)"}));
        QVERIFY(!f.platform.isListening(speechMikeReports));

        f.watch({speechMike, speechMike, speechMike});
        // Three changes came before: one connection and two disconnections.
        QCOMPARE(changes.mid(3),
                 QStringList{"HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)"});
        QCOMPARE(f.bloc->devices.value().size(), size_t(1));
        QVERIFY(f.platform.isListening(speechMikeReports));
        f.speechMikeSends(recordDown);
        QCOMPARE(f.dictation.requests, QStringList{"start"});
    }

    void recordButtonDictatesWithTheLedBlinking() {
        Fixture f(QVariantList{speechMike});
        f.speechMikeSends(recordDown);
        QCOMPARE(f.dictation.requests, QStringList{"start"});
        QCOMPARE(f.ledCommands(), QList<QByteArray>{led(0x20)});
        // Relies on the LED write being the last call made to the platform.
        const auto& sent = f.platform.calls().back().arguments;
        QCOMPARE(sent.value("vendorId").toInt(), 2321);
        QCOMPARE(sent.value("productId").toInt(), 3100);
        // The device map names no interface, so this number does not come from the listing.
        QCOMPARE(sent.value("interfaceNumber").toInt(), 4);
        QVERIFY(larko::LogHistory::shared().lines().contains(
            "Received HID report from 2321:3100 - Data: [128, 0, 0, 0, 0, 0, 0, 0, 1]"));

        // Only a change of the pressed buttons acts: three reports in all lead to two requests and
        // two LED commands.
        f.speechMikeSends(recordDown); // no change
        f.speechMikeSends(nothingDown);
        QCOMPARE(f.dictation.requests, (QStringList{"start", "stop key-up"}));
        QCOMPARE(f.ledCommands(), (QList<QByteArray>{led(0x20), led(0)}));
    }

    void otherButtonsAndInvalidReportsStartNothing_data() {
        QTest::addColumn<QVariantList>("data");
        QTest::addColumn<ButtonSet>("pressed");
        // Byte 8 also holds the record bit, so the single bits have to be told apart: 0x02 there
        // must not start a dictation.
        QTest::newRow("stop and f1") << QVariantList{0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x02}
                                     << ButtonSet{SpeechMikeButton::stop, SpeechMikeButton::f1};
        // The 0x01 lands in byte 7 here and byte 8 does not exist; the whole report is dropped and
        // not read in part.
        QTest::newRow("8 bytes") << QVariantList{0x80, 0, 0, 0, 0, 0, 0, 0x01} << ButtonSet{};
        QTest::newRow("no event code")
            << QVariantList{0x81, 0, 0, 0, 0, 0, 0, 0, 0x01} << ButtonSet{};
        QTest::newRow("empty") << QVariantList{} << ButtonSet{};
    }
    void otherButtonsAndInvalidReportsStartNothing() {
        QFETCH(QVariantList, data);
        QFETCH(ButtonSet, pressed);
        Fixture f(QVariantList{speechMike});
        f.speechMikeSends({{"data", data}});
        QCOMPARE(f.bloc->pressedButtons.value(), pressed);
        QCOMPARE(f.dictation.requests, QStringList{});
        QCOMPARE(f.ledCommands(), QList<QByteArray>{});
    }

    void pressOnAnotherPageIsNotRemembered() {
        Fixture f(QVariantList{speechMike});
        f.navigation.changeState(NavigationState(Kind::Settings));
        f.speechMikeSends(recordDown);
        // The button is still held while the page changes. Its release must neither stop a
        // dictation nor write to the LED, as the press did neither.
        f.navigation.goBack();
        f.speechMikeSends(nothingDown);
        QCOMPARE(f.dictation.requests, QStringList{});
        QCOMPARE(f.ledCommands(), QList<QByteArray>{});
        // The history page accepts the record button, unlike the settings page.
        f.navigation.changeState(NavigationState(Kind::History));
        f.speechMikeSends(recordDown);
        QCOMPARE(f.dictation.requests, QStringList{"start"});
    }

    void pressDuringAnotherDictationOnlySetsTheLed() {
        Fixture f(QVariantList{speechMike});
        f.dictation.recording = true; // started by the hotkey
        f.speechMikeSends(recordDown);
        QCOMPARE(f.dictation.requests, QStringList{});
        QCOMPARE(f.ledCommands(), QList<QByteArray>{led(0x20)});
        f.speechMikeSends(nothingDown);
        // The release stops the running dictation even though the hotkey and not this button
        // started it.
        QCOMPARE(f.dictation.requests, QStringList{"stop key-up"});
        // A release while nothing records (the dictation failed meanwhile) asks for no stop.
        f.speechMikeSends(recordDown);
        // Set directly, so that the dictation ends without a stop request in the list.
        f.dictation.recording = false;
        f.speechMikeSends(nothingDown);
        QCOMPARE(f.dictation.requests, (QStringList{"stop key-up", "start"}));
        // The LED is switched off on the last release too, although no stop was requested.
        QCOMPARE(f.ledCommands(), (QList<QByteArray>{led(0x20), led(0), led(0x20), led(0)}));
    }

    void failedLedWriteChangesNothingElse() {
        Fixture f;
        // The second bloc gets its own platform but shares the fixture's dictation and navigation.
        // The fixture's own bloc sees none of these events, so the requests below come from the
        // second one.
        FakeSenvoNativeToolsPlatform failing;
        UsbHidService usbHid(failing);
        failing.answer("listDevices", QVariantList{speechMike});
        // Covers both ways a write can fail: the command for the press throws, the one for the
        // release answers false.
        failing.answer("sendData", std::make_exception_ptr(
                                       std::runtime_error("USB HID is not available: sendData")));
        failing.answer("sendData", QVariant(false));
        HidBloc bloc(f.dictation, f.navigation, usbHid);
        failing.emitEvent(speechMikeReports, recordDown);
        failing.emitEvent(speechMikeReports, nothingDown);
        QCOMPARE(f.dictation.requests, (QStringList{"start", "stop key-up"}));
        QCOMPARE(f.uncaught, QStringList{});
    }

    void failedListingLeavesTheWatchInCharge() {
        Fixture f(
            std::make_exception_ptr(std::runtime_error("USB HID is not available: listDevices")));
        QCOMPARE(f.bloc->devices.value().size(), size_t(0));
        // The failed listing is dealt with inside the bloc and does not reach the handler for
        // uncaught errors.
        QCOMPARE(f.uncaught, QStringList{});
        f.watch({speechMike});
        f.speechMikeSends(recordDown);
        QCOMPARE(f.dictation.requests, QStringList{"start"});
    }

    void brokenPayloadsAreReportedAndListeningGoesOn() {
        Fixture f(QVariantList{speechMike});
        // 300 does not fit into a byte.
        f.speechMikeSends({{"data", QVariantList{0x80, 300}}});
        // The vendor id is text instead of a number, and the product id is absent.
        f.watch({QVariantMap{{"vendorId", "2321"}}});
        QCOMPARE(f.uncaught.size(), 2);
        // The text before the colon names the stream that the broken payload came from.
        QVERIFY(f.uncaught[0].startsWith("HID reports of 2321:3100: "));
        QVERIFY(f.uncaught[1].startsWith("HID device watch: "));
        // A broken device list must not count as an empty one, which would end the SpeechMike's
        // listener and lose this press.
        f.speechMikeSends(recordDown);
        QCOMPARE(f.dictation.requests, QStringList{"start"});
    }

    void droppingTheBlocEndsEveryListener() {
        Fixture f(QVariantList{speechMike, footPedal});
        // The platform outlives the bloc here, so it can still be asked which channels have a
        // listener.
        f.bloc.reset();
        QVERIFY(!f.platform.isListening(connections));
        QVERIFY(!f.platform.isListening(speechMikeReports));
        QVERIFY(!f.platform.isListening(footPedalEvents));
    }
};

QTEST_GUILESS_MAIN(HidBlocTest)
#include "tst_hid_bloc.moc"
