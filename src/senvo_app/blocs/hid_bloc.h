#pragma once

#include "models/hid_devices.h"
#include "models/hid_devices_model.h"

#include "larko_utils/bloc/bloc_base.h"
#include "larko_utils/bloc/bloc_provider.h"
#include "larko_utils/data_subject/data_subject.h"
#include "senvo_native_tools/native/native_models.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <qqmlintegration.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace senvo {

class DictationTarget;
class NavigationBloc;
class UsbHidService;

// A device that arrived in or left the list of connected HID devices.
struct HidDeviceConnectionStatus {
    UsbHidDeviceInfo device;
    bool isConnected = false;

    // "HidDeviceConnectionStatus(device: 2321:3100, isConnected: true)"
    QString toString() const;
    friend bool operator==(const HidDeviceConnectionStatus&,
                           const HidDeviceConnectionStatus&) = default;
};

// Sets the SpeechMike's LED; true when the native side wrote the command.
[[nodiscard]] QCoro::Task<bool> sendLedCommand(UsbHidService& usbHid, LedMode mode);

// Dictation by the SpeechMike's record button: watches the connected HID devices, listens to
// every one of them from the moment it is seen until it leaves, decodes the reports of the
// supported ones, and turns record presses and releases into a start and a key-up stop of the
// dictation on the home and history pages, with the LED blinking while the button is down.
class HidBloc : public larko::BlocBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the signed-in core")
    // The supported devices with whether each is connected (the settings' device tile).
    Q_PROPERTY(senvo::HidDevicesModel* supportedDevices READ supportedDevicesModel CONSTANT)

public:
    // Starts watching and listening at once, without waiting for the device list.
    HidBloc(DictationTarget& dictation, NavigationBloc& navigationBloc, UsbHidService& usbHid,
            QObject* parent = nullptr);
    ~HidBloc() override;

    static HidBloc* of(const QObject* context) {
        return larko::MultiBlocProvider::of<HidBloc>(context);
    }

    larko::DataSubject<std::vector<UsbHidDeviceInfo>> devices;
    larko::DataSubject<std::optional<UsbHidKeyEvent>> lastKeyEvent{std::nullopt};
    larko::DataSubject<ButtonSet> pressedButtons;
    larko::DataSubject<std::optional<HidDeviceConnectionStatus>> connectionStatus{std::nullopt};
    // Device key ("2321:3100") -> true for every connected device, as the watch last reported.
    larko::DataSubject<QVariantMap> connectedDevices;
    HidDevicesModel* supportedDevicesModel() { return &supportedDevicesModel_; }

private:
    [[nodiscard]] QCoro::Task<> initBloc();
    void onDeviceList(const std::vector<UsbHidDeviceInfo>& list);
    void startListeningToDevice(const UsbHidDeviceInfo& device);
    void onReport(const UsbHidDeviceInfo& device, const UsbHidReportEvent& report);
    void onButtons(const ButtonSet& pressed);
    void setLed(LedMode mode);

    HidDevicesModel supportedDevicesModel_{connectedDevices};
    DictationTarget& dictation_;
    NavigationBloc& navigationBloc_;
    UsbHidService& usbHid_;
    std::map<QString, std::unique_ptr<HidDeviceDecoder>> decoders_;
    std::map<QString, larko::Subscription> subscriptions_;
    // Buttons down at the last change handled on the home or history page.
    ButtonSet previousButtons_;
    larko::Subscription watchSubscription_;
    larko::Subscription buttonSubscription_;
};

} // namespace senvo
