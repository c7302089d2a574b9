/*
 * Turns each device list the subject publishes into rows matched by device id, from which data()
 * serves the id and the label to QML.
 */
#include "models/input_devices_model.h"

#include <vector>

namespace senvo {

InputDevicesModel::InputDevicesModel(const larko::DataSubject<QList<AudioInputDevice>>& devices,
                                     QObject* parent)
    : KeyedListModel(parent)
    , rows_(*this, [](const AudioInputDevice& d) { return d.id; }) {
    // The subscription is declared after rows_, so it is destroyed first and no list can reach
    // rows that are already gone.
    subscription_ = devices.listen([this](const QList<AudioInputDevice>& list) {
        rows_.apply(std::vector<AudioInputDevice>(list.begin(), list.end()));
    });
}

QVariant InputDevicesModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AudioInputDevice& device = rows_.at(index.row());
    switch (role) {
    case DeviceIdRole:
        return device.id;
    case LabelRole:
        return device.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> InputDevicesModel::roleNames() const {
    return {{DeviceIdRole, QByteArrayLiteral("deviceId")}, {LabelRole, QByteArrayLiteral("label")}};
}

} // namespace senvo
