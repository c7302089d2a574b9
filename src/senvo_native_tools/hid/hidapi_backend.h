#pragma once

#include "hid_device_watch.h"
#include "hid_report_threads.h"
#include "native/native_backends.h"

#include <QObject>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace senvo {

// USB HID through hidapi (hidraw on Linux, the Windows HID API on Windows). Device changes come
// from a udev monitor of the hidraw nodes on Linux; on Windows, and where udev is missing, from
// an enumeration every two seconds (HidDeviceWatch). Each listened device has a reading thread
// per opened interface; reports are posted to the UI thread, and ending a listener never waits
// for its threads (HidReportThreads).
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
    std::shared_ptr<void> library_; // hid_init until the last user is done
    HidDeviceWatch deviceWatch_;
    std::map<int, std::shared_ptr<HidReportThreads>> readers_;
    int nextReader_ = 0;
};

} // namespace senvo
