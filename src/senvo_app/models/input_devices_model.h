#pragma once

#include "senvo_native_tools/audio_recorder/audio_input_device.h"

#include "larko_utils/data_subject/data_subject.h"
#include "larko_utils/data_subject/subscription.h"
#include "larko_utils/models/keyed_list_model.h"

#include <QList>
#include <qqmlintegration.h>

namespace senvo {

// The microphones of a device-list subject (DictationBloc::inputDevices) as a list model, in the
// subject's order, following every reload. Unsubscribes when destroyed.
class InputDevicesModel : public larko::KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by C++ over the input-device list")

public:
    enum Role {
        DeviceIdRole =
            Qt::UserRole + 1, // "deviceId": what the settings store; "id" is taken in QML
        LabelRole,            // "label": what the user sees
    };

    explicit InputDevicesModel(const larko::DataSubject<QList<AudioInputDevice>>& devices,
                               QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const AudioInputDevice& at(int row) const { return rows_.at(row); }
    // The row of the device with this id, or -1.
    Q_INVOKABLE int indexOfId(const QString& deviceId) const { return rows_.indexOf(deviceId); }

private:
    larko::KeyedRows<AudioInputDevice, QString> rows_;
    larko::Subscription subscription_;
};

} // namespace senvo
