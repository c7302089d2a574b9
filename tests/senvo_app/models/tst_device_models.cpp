/*
 * Checks that the two device models turn values pushed through a DataSubject into precise row
 * signals. Each test builds a model on a subject and pushes a new value with add(), then reads the
 * model straight afterwards, because the update arrives inside that call. QAbstractItemModelTester
 * watches the signals for consistency in two of the tests, while the spies count them. The
 * microphone rows come from the subject itself, whereas the HID rows are a fixed list in which
 * only the connected flag changes.
 */
#include "models/hid_devices_model.h"
#include "models/input_devices_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace senvo;

namespace {

// Converts each value with toString(), so a bool role yields "true" or "false"; the flags columns
// below rely on that.
QStringList column(const QAbstractItemModel& model, int role) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), role).toString();
    return out;
}

// The first two numbers, joined by a colon, form the key looked up in the connected map: 2321 and
// 3100 give "2321:3100". The order here matters, since it decides the row order and which name
// wins when both are connected.
const std::vector<SupportedHidDevice> twoDevices{
    {2321, 3100, "Philips SpeechMike III", "", HidDeviceType::speechMike},
    {2321, 3200, "Philips SpeechMike IV", "", HidDeviceType::speechMike},
};

} // namespace

class DeviceModelsTest : public QObject {
    Q_OBJECT

private slots:
    void inputDevicesFollowTheSubject() {
        larko::DataSubject<QList<AudioInputDevice>> devices{
            {{QStringLiteral("mic-a"), QStringLiteral("Headset")}}};
        InputDevicesModel model(devices);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(column(model, InputDevicesModel::DeviceIdRole), QStringList{"mic-a"});
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        // A reload that finds a new microphone and a renamed one.
        devices.add({{QStringLiteral("mic-a"), QStringLiteral("USB Headset")},
                     {QStringLiteral("mic-b"), QStringLiteral("Webcam")}});
        // Rows are matched by id: mic-a stays in place with a new label (one change) and mic-b is
        // appended (one insertion).
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(column(model, InputDevicesModel::LabelRole),
                 (QStringList{"USB Headset", "Webcam"}));
        QCOMPARE(model.indexOfId(QStringLiteral("mic-b")), 1);

        // Leaving mic-a out has to remove its row alone; mic-b then moves up from row 1 to row 0
        // without a reset.
        devices.add({{QStringLiteral("mic-b"), QStringLiteral("Webcam")}});
        QCOMPARE(removed.count(), 1);
        QCOMPARE(column(model, InputDevicesModel::DeviceIdRole), QStringList{"mic-b"});
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.roleNames().value(InputDevicesModel::DeviceIdRole), "deviceId");
        QCOMPARE(model.roleNames().value(InputDevicesModel::LabelRole), "label");
    }

    void modelsMayOutliveTheirSubjects() {
        // Held by pointer so the subjects can be destroyed first; as plain locals declared before
        // the models they would be destroyed after them.
        auto devices = std::make_unique<larko::DataSubject<QList<AudioInputDevice>>>();
        auto connected = std::make_unique<larko::DataSubject<QVariantMap>>();
        InputDevicesModel inputs(*devices);
        HidDevicesModel hid(*connected, twoDevices);
        devices.reset();
        connected.reset();
        QCOMPARE(inputs.count(), 0);
        // The supported devices are listed whether or not anything was ever connected.
        QCOMPARE(hid.count(), 2);
    }

    void hidDevicesShowWhichSupportedDeviceIsConnected_data() {
        QTest::addColumn<QVariantMap>("connected");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("none") << QVariantMap{} << QStringList{"false", "false"} << "";
        QTest::newRow("an unsupported device")
            << QVariantMap{{"1133:49948", true}} << QStringList{"false", "false"} << "";
        QTest::newRow("the second") << QVariantMap{{"2321:3200", true}}
                                    << QStringList{"false", "true"} << "Philips SpeechMike IV";
        QTest::newRow("both: the first in list order")
            << QVariantMap{{"2321:3200", true}, {"2321:3100", true}} << QStringList{"true", "true"}
            << "Philips SpeechMike III";
        // A key in the map is not enough, its value must be true as well.
        QTest::newRow("false is not connected")
            << QVariantMap{{"2321:3100", false}} << QStringList{"false", "false"} << "";
    }
    void hidDevicesShowWhichSupportedDeviceIsConnected() {
        QFETCH(QVariantMap, connected);
        QFETCH(QStringList, flags);
        QFETCH(QString, shownName);
        larko::DataSubject<QVariantMap> subject;
        HidDevicesModel model(subject, twoDevices);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(column(model, HidDevicesModel::DeviceKeyRole),
                 (QStringList{"2321:3100", "2321:3200"}));
        QCOMPARE(column(model, HidDevicesModel::NameRole),
                 (QStringList{"Philips SpeechMike III", "Philips SpeechMike IV"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy tile(&model, &HidDevicesModel::connectedDeviceChanged);

        subject.add(connected);
        QCOMPARE(column(model, HidDevicesModel::ConnectedRole), flags);
        QCOMPARE(model.connectedDeviceName(), shownName);
        QCOMPARE(model.hasConnectedDevice(), !shownName.isEmpty());
        // The signal is tied to the shown device: it stays silent when the name was empty before
        // and after.
        QCOMPARE(tile.count(), shownName.isEmpty() ? 0 : 1);
        int changedRows = 0;
        for (const auto& args : changed) {
            // One dataChanged may span several rows, so the range lengths are summed: rows 0 to 1
            // count as 1 - 0 + 1 = 2.
            changedRows += args.at(1).toModelIndex().row() - args.at(0).toModelIndex().row() + 1;
            QCOMPARE(args.at(2).value<QList<int>>(), QList<int>{HidDevicesModel::ConnectedRole});
        }
        // Every flag starts out false, so the rows that changed are exactly those now true.
        QCOMPARE(changedRows, flags.count(QStringLiteral("true")));
        QCOMPARE(inserted.count(), 0);
    }

    void theClientsSupportedDevicesByDefault() {
        // The subject already holds a value here, so the model has to take it up on construction,
        // without a later add().
        larko::DataSubject<QVariantMap> subject{{{QStringLiteral("2321:3100"), true}}};
        HidDevicesModel model(subject);
        QCOMPARE(model.count(), static_cast<int>(SupportedHidDevices::all().size()));
        QCOMPARE(model.connectedDeviceName(), QStringLiteral("Philips SpeechMike III"));
    }
};

QTEST_GUILESS_MAIN(DeviceModelsTest)
#include "tst_device_models.moc"
