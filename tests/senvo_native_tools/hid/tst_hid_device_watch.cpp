#include "hid/hid_device_watch.h"

#include "larko_utils/log/log.h"

#include <QTest>

#include <optional>

using namespace senvo;
using namespace std::chrono_literals;

namespace {

UsbHidDeviceInfo device(int vendorId, int productId) {
    UsbHidDeviceInfo info;
    info.vendorId = vendorId;
    info.productId = productId;
    return info;
}

// What the system would enumerate now, and how often it was asked.
struct FakeEnumeration {
    std::vector<UsbHidDeviceInfo> connected;
    int calls = 0;

    HidDeviceWatch::Enumerate function() {
        return [this] {
            ++calls;
            return connected;
        };
    }
};

// A hint source the test fires by hand, like udev announcing a hidraw node.
struct FakeHints {
    std::function<void()> fire;
    bool running = false;
    bool available = true;

    HidDeviceWatch::ChangeHints function() {
        return [this](std::function<void()> mayHaveChanged) -> std::unique_ptr<QObject> {
            if (!available)
                return nullptr;
            fire = std::move(mayHaveChanged);
            running = true;
            auto source = std::make_unique<QObject>();
            QObject::connect(source.get(), &QObject::destroyed, [this] {
                running = false;
                fire = {};
            });
            return source;
        };
    }
};

using Lists = std::vector<std::vector<UsbHidDeviceInfo>>;

} // namespace

class HidDeviceWatchTest : public QObject {
    Q_OBJECT

private slots:
    // Windows has no hint source: the watch enumerates on its timer and tells only changes.
    void pollingTellsArrivalAndRemoval() {
        FakeEnumeration system;
        system.connected = {device(1, 2)};
        HidDeviceWatch watch(system.function(), {}, 20ms);
        Lists lists;
        auto subscription = watch.watch([&](const auto& devices) { lists.push_back(devices); });
        QVERIFY(watch.polling());

        system.connected = {device(1, 2), device(2321, 3100)};
        QTRY_COMPARE(lists.size(), std::size_t{1});
        QCOMPARE(lists[0], system.connected);

        const int callsBefore = system.calls;
        QTRY_VERIFY(system.calls >= callsBefore + 3); // several unchanged rounds in between
        QCOMPARE(lists.size(), std::size_t{1});

        system.connected = {device(1, 2)};
        QTRY_COMPARE(lists.size(), std::size_t{2});
        QCOMPARE(lists[1], system.connected);
    }

    void pollingStopsWithTheLastWatcher() {
        FakeEnumeration system;
        HidDeviceWatch watch(system.function(), {}, 10ms);
        auto first = watch.watch([](const auto&) {});
        auto second = watch.watch([](const auto&) {});
        QCOMPARE(system.calls, 1); // one baseline for both
        first.cancel();
        QTRY_VERIFY(system.calls > 2);
        second.cancel();
        QVERIFY(!watch.polling());
        const int calls = system.calls;
        QTest::qWait(60);
        QCOMPARE(system.calls, calls);

        // A later watcher starts afresh from what is connected then.
        system.connected = {device(2321, 3100)};
        Lists lists;
        auto third = watch.watch([&](const auto& devices) { lists.push_back(devices); });
        QTest::qWait(60);
        QVERIFY(lists.empty());
    }

    // Linux: the udev hints replace the timer; each hint enumerates once.
    void hintsReplaceThePolling() {
        FakeEnumeration system;
        FakeHints hints;
        HidDeviceWatch watch(system.function(), hints.function(), 10ms);
        Lists lists;
        auto subscription = watch.watch([&](const auto& devices) { lists.push_back(devices); });
        QVERIFY(hints.running);
        QVERIFY(!watch.polling());

        system.connected = {device(2321, 3100)};
        QTest::qWait(50);
        QVERIFY(lists.empty()); // nothing enumerates without a hint
        hints.fire();
        QCOMPARE(lists, (Lists{{device(2321, 3100)}}));
        hints.fire(); // a hint for a change that does not alter the list
        QCOMPARE(lists.size(), std::size_t{1});

        subscription.cancel();
        QTRY_VERIFY(!hints.running);
    }

    void withoutHintsItPollsAndSaysSo() {
        larko::LogHistory::shared().clear();
        FakeEnumeration system;
        FakeHints hints;
        hints.available = false;
        HidDeviceWatch watch(system.function(), hints.function(), 2s);
        auto subscription = watch.watch([](const auto&) {});
        QVERIFY(watch.polling());
        QCOMPARE(larko::LogHistory::shared().lines(),
                 QStringList{"No udev monitor for HID devices; checking for changes every 2 s"});
    }

    // A watcher that ends itself or another one while being told.
    void watchersMayCancelWhileBeingTold() {
        FakeEnumeration system;
        FakeHints hints;
        HidDeviceWatch watch(system.function(), hints.function());
        int firstCalls = 0, secondCalls = 0;
        std::optional<larko::Subscription> second;
        larko::Subscription first = watch.watch([&](const auto&) {
            ++firstCalls;
            second.reset();
            first.cancel();
        });
        second.emplace(watch.watch([&](const auto&) { ++secondCalls; }));

        system.connected = {device(1, 1)};
        hints.fire();
        QCOMPARE(firstCalls, 1);
        QCOMPARE(secondCalls, 0);
        QTRY_VERIFY(!hints.running); // both gone: the watch ended
    }
};

QTEST_GUILESS_MAIN(HidDeviceWatchTest)
#include "tst_hid_device_watch.moc"
