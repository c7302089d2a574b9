/*
 * Presents the supported devices as list rows and marks which are connected. Each new map from the
 * subscribed subject rebuilds all rows in the order of the supported list and hands them to the
 * keyed rows. The same pass finds the name of the first connected device, which is announced
 * separately from the row changes.
 */
#include "models/hid_devices_model.h"

namespace senvo {

HidDevicesModel::HidDevicesModel(const larko::DataSubject<QVariantMap>& connectedDevices,
                                 std::vector<SupportedHidDevice> supported, QObject* parent)
    : KeyedListModel(parent)
    , supported_(std::move(supported))
    , rows_(
          *this, [](const Row& r) { return r.key; },
          [](const Row& before, const Row& after) {
              // Only the connected flag is compared, since key and name come from a list that
              // stays fixed after construction.
              return before.connected == after.connected ? QList<int>{} : QList<int>{ConnectedRole};
          }) {
    subscription_ =
        connectedDevices.listen([this](const QVariantMap& map) { onConnectedDevices(map); });
}

void HidDevicesModel::onConnectedDevices(const QVariantMap& connected) {
    std::vector<Row> rows;
    rows.reserve(supported_.size());
    QString firstConnected;
    for (const auto& device : supported_) {
        const QString key = deviceKey(device.vendorId, device.productId);
        // A key missing from the map yields an invalid QVariant, which reads as false.
        const bool isConnected = connected.value(key).toBool();
        const QString name = QString::fromUtf8(device.name);
        if (isConnected && firstConnected.isEmpty())
            firstConnected = name;
        rows.push_back({key, name, isConnected});
    }
    rows_.apply(std::move(rows));
    // A second device connecting behind the first in list order leaves the name, and so the
    // signal, untouched.
    if (firstConnected != connectedDeviceName_) {
        connectedDeviceName_ = firstConnected;
        emit connectedDeviceChanged();
    }
}

QVariant HidDevicesModel::data(const QModelIndex& index, int role) const {
    // Guards the row access below against invalid, out-of-range or child indexes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_.at(index.row());
    switch (role) {
    case DeviceKeyRole:
        return row.key;
    case NameRole:
        return row.name;
    case ConnectedRole:
        return row.connected;
    default:
        return {};
    }
}

QHash<int, QByteArray> HidDevicesModel::roleNames() const {
    return {{DeviceKeyRole, QByteArrayLiteral("deviceKey")},
            {NameRole, QByteArrayLiteral("name")},
            {ConnectedRole, QByteArrayLiteral("connected")}};
}

} // namespace senvo
