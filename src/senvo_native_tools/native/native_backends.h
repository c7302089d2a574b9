#pragma once

#include "native_models.h"

#include "larko_utils/data_subject/subscription.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <vector>

// The platform facilities behind the native side. Each has one backend per platform (X11,
// Win32); all calls and callbacks happen on the UI thread.
namespace senvo {

class TextPaster {
public:
    virtual ~TextPaster() = default;
    // Pastes into the focused application and puts the previous clipboard content back. True
    // once the application took the text; failures of the platform are exceptions.
    [[nodiscard]] virtual QCoro::Task<bool> paste(const QString& text) = 0;
};

class KeyboardHook {
public:
    using Callback = std::function<void(KeyCodeEvent)>;
    virtual ~KeyboardHook() = default;
    // Reports changes of the given virtual-key codes (and of no other key) until stop; a second
    // call replaces the codes and the callback. Throws when the hook cannot be installed.
    virtual void start(const QList<int>& keyCodes, Callback callback) = 0;
    virtual void stop() = 0;
};

class HidBackend {
public:
    using DevicesCallback = std::function<void(const std::vector<UsbHidDeviceInfo>&)>;
    using ReportCallback = std::function<void(const QByteArray&)>;
    using ErrorCallback = std::function<void(const QString&)>;
    virtual ~HidBackend() = default;

    virtual std::vector<UsbHidDeviceInfo> listDevices() = 0;
    // Called with the full list after every change, until the subscription ends.
    virtual larko::Subscription watchDevices(DevicesCallback onChange) = 0;
    // Input reports of the first matching device; onError once when it cannot be opened or is lost.
    virtual larko::Subscription readReports(int vendorId, int productId, ReportCallback onReport,
                                            ErrorCallback onError) = 0;
    // Writes one output report to the given interface; false when no such device accepts it.
    virtual bool sendData(int vendorId, int productId, int interfaceNumber,
                          const QByteArray& data) = 0;
};

} // namespace senvo
