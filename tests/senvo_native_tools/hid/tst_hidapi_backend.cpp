/*
 * Runs listing, reading, sending and watching on one backend shared by the tests, with 2321:3100
 * as the device that has to be absent. A failed listen is reported later through the error
 * callback, so those tests keep the subscription in scope and let the event loop run. A failed
 * send answers at once with false and a log line.
 */
#include "hid/hidapi_backend.h"

#include "larko_utils/log/log.h"

#include <QTest>

using namespace senvo;

// This machine has no HID devices and no /dev/uhid: what can be checked against the real
// library here is enumeration and every path of a device that is not there.
class HidapiBackendTest : public QObject {
    Q_OBJECT

    HidapiBackend backend;

    bool speechMikeListed() {
        for (const auto& d : backend.listDevices())
            if (d.vendorId == 2321 && d.productId == 3100)
                return true;
        return false;
    }

private slots:
    void initTestCase() {
        // Skipping in initTestCase skips the whole run, so no test sends data to a real device.
        if (speechMikeListed())
            QSKIP("A SpeechMike is connected; these tests need it absent");
    }

    void listedDevicesCarryTheirFields() {
        for (const auto& d : backend.listDevices()) {
            // The path is optional in the type, but a listed device must have one. With no devices
            // the loop checks nothing and passes.
            QVERIFY(d.devicePath && !d.devicePath->isEmpty());
            QVERIFY(d.vendorId >= 0 && d.vendorId <= 0xFFFF);
        }
    }

    void readingAnAbsentDeviceFailsLater() {
        QStringList errors;
        int reports = 0;
        auto subscription = backend.readReports(
            2321, 3100, [&](const QByteArray&) { ++reports; },
            [&](const QString& e) { errors << e; });
        QVERIFY(errors.isEmpty()); // never inside the listen call
        QTRY_COMPARE(errors, QStringList{"Cannot open HID device 2321:3100: not connected"});
        QCOMPARE(reports, 0);
    }

    void cancelledReaderHearsNothing() {
        QStringList errors;
        auto subscription = backend.readReports(
            2321, 3100, [](const QByteArray&) {}, [&](const QString& e) { errors << e; });
        subscription.cancel();
        // Gives the deferred error time to arrive; checking at once would pass even if cancelling
        // had no effect.
        QTest::qWait(50);
        QVERIFY(errors.isEmpty());
    }

    void sendingToAnAbsentDeviceIsFalse() {
        larko::LogHistory::shared().clear();
        QVERIFY(!backend.sendData(2321, 3100, 4, QByteArray::fromHex("020000000000200000")));
        QCOMPARE(larko::LogHistory::shared().lines(),
                 QStringList{"No HID device 2321:3100 interface 4"});
    }

    void watchingWithoutChangesPublishesNothing() {
        int lists = 0;
        auto first = backend.watchDevices([&](const auto&) { ++lists; });
        auto second = backend.watchDevices([&](const auto&) { ++lists; });
        QTest::qWait(100);
        first.cancel();
        second.cancel();
        QCOMPARE(lists, 0);
    }
};

QTEST_GUILESS_MAIN(HidapiBackendTest)
#include "tst_hidapi_backend.moc"
