#pragma once

#include "native/native_backends.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace senvo {

// Tells the watchers of the USB HID devices the full list whenever it changes. It enumerates
// when a source of change hints says the devices may have changed (the udev monitor of the
// hidraw nodes on Linux), and where there is no such source (Windows, or Linux without udev)
// every poll interval. Enumerating runs only while someone watches. UI thread only.
class HidDeviceWatch final : public QObject {
public:
    using Enumerate = std::function<std::vector<UsbHidDeviceInfo>()>;
    // Starts hints that call `mayHaveChanged` on this thread until the returned object is
    // destroyed; null when they cannot be had.
    using ChangeHints =
        std::function<std::unique_ptr<QObject>(std::function<void()> mayHaveChanged)>;

    // Without `changeHints` the watch polls from the start.
    HidDeviceWatch(Enumerate enumerate, ChangeHints changeHints,
                   std::chrono::milliseconds pollInterval = std::chrono::seconds(2));
    ~HidDeviceWatch() override;

    // `onChange` gets the full list after every change from now on, until the subscription ends.
    larko::Subscription watch(HidBackend::DevicesCallback onChange);
    // Whether the running watch enumerates on a timer.
    bool polling() const { return pollTimer_ != nullptr; }

private:
    void start();
    void stop();
    void publishIfChanged();

    Enumerate enumerate_;
    ChangeHints changeHints_;
    std::chrono::milliseconds pollInterval_;
    std::map<int, HidBackend::DevicesCallback> watchers_;
    int nextWatcher_ = 0;
    std::vector<UsbHidDeviceInfo> lastList_;
    std::unique_ptr<QObject> hints_;
    QTimer* pollTimer_ = nullptr;
};

} // namespace senvo
