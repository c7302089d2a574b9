#pragma once

#include "models/hid_devices.h"

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/models/keyed_list_model.h"

#include <QVariantMap>
#include <qqmlintegration.h>

#include <vector>

namespace senvo {

// The supported dictation devices, in list order, each with whether it is connected according to
// a map of connected devices (HidBloc::connectedDevices: device key -> true). The device tile of
// the settings shows the first connected one: `hasConnectedDevice` and `connectedDeviceName`
// give it directly; the rows serve a list of every supported device. Unsubscribes when destroyed.
class HidDevicesModel : public larko::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by C++ over the connected HID devices")
    Q_PROPERTY(bool hasConnectedDevice READ hasConnectedDevice NOTIFY connectedDeviceChanged)
    // The name of the first connected supported device; empty when there is none.
    Q_PROPERTY(QString connectedDeviceName READ connectedDeviceName NOTIFY connectedDeviceChanged)

public:
    enum Role {
        DeviceKeyRole = Qt::UserRole + 1, // "deviceKey": vendor and product id, "2321:3100"
        NameRole,                         // "name": "Philips SpeechMike III"
        ConnectedRole,                    // "connected": the map holds true for the key
    };

    explicit HidDevicesModel(const larko::DataSubject<QVariantMap>& connectedDevices,
                             std::vector<SupportedHidDevice> supported = SupportedHidDevices::all(),
                             QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasConnectedDevice() const { return !connectedDeviceName_.isEmpty(); }
    QString connectedDeviceName() const { return connectedDeviceName_; }

signals:
    void connectedDeviceChanged();

private:
    struct Row {
        QString key;
        QString name;
        bool connected = false;
        bool operator==(const Row&) const = default;
    };
    void onConnectedDevices(const QVariantMap& connected);

    std::vector<SupportedHidDevice> supported_;
    larko::KeyedRows<Row, QString> rows_;
    QString connectedDeviceName_;
    larko::Subscription subscription_;
};

} // namespace senvo
