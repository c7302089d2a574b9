#pragma once

#include "hid_report_threads.h"
#include "native/native_backends.h"

#include <QObject>

#include <map>
#include <memory>
#include <set>
#include <vector>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

namespace senvo {

// USB HID through hidapi (hidraw on Linux). Device changes come from a udev monitor of the
// hidraw nodes; where there is none, from an enumeration every two seconds. Each listened
// device has a reading thread per opened interface; reports are posted to the UI thread, and
// ending a listener never waits for its threads (HidReportThreads).
class HidapiBackend final : public QObject, public HidBackend {
public:
    HidapiBackend();
    ~HidapiBackend() override;

    std::vector<UsbHidDeviceInfo> listDevices() override;
    larko::Subscription watchDevices(DevicesCallback onChange) override;
    larko::Subscription readReports(int vendorId, int productId, ReportCallback onReport,
                                    ErrorCallback onError) override;
    bool sendData(int vendorId, int productId, int interfaceNumber,
                  const QByteArray& data) override;

private:
    void startWatching();
    void stopWatching();
    void publishIfChanged();

    std::map<int, DevicesCallback> watchers_;
    int nextWatcher_ = 0;
    std::vector<UsbHidDeviceInfo> lastList_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    QSocketNotifier* monitorNotifier_ = nullptr;
    QTimer* pollTimer_ = nullptr;

    std::shared_ptr<void> library_; // hid_init until the last user is done
    std::map<int, std::shared_ptr<HidReportThreads>> readers_;
    int nextReader_ = 0;
};

} // namespace senvo
