#include "hidapi_backend.h"

#include "larko_utils/log/log.h"

#include <QSocketNotifier>
#include <QTimer>

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <mutex>

namespace senvo {

namespace {

QString fromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

QString lastError(hid_device* device) {
    const wchar_t* text = hid_error(device);
    return text ? QString::fromWCharArray(text) : QStringLiteral("unknown error");
}

QString deviceKey(int vendorId, int productId) {
    return QStringLiteral("%1:%2").arg(vendorId).arg(productId);
}

// Every interface of the matching devices, as hidapi enumerates them.
template <typename Fn> void forEachDevice(Fn&& fn) {
    hid_device_info* all = hid_enumerate(0, 0);
    for (auto* d = all; d; d = d->next)
        fn(*d);
    hid_free_enumeration(all);
}

// hid_init and hid_exit for the whole process: a reading thread that ends after its backend
// keeps the library up until it has closed its device.
std::shared_ptr<void> acquireHidLibrary() {
    struct Users {
        std::mutex lock;
        int count = 0;
    };
    static auto* users = new Users; // never destroyed: threads may end during the process's exit
    const std::lock_guard guard(users->lock);
    if (users->count++ == 0 && hid_init() != 0)
        larko::logLine(QStringLiteral("HID library could not start: ") + lastError(nullptr));
    return std::shared_ptr<void>(nullptr, [](void*) {
        const std::lock_guard last(users->lock);
        if (--users->count == 0)
            hid_exit();
    });
}

} // namespace

HidapiBackend::HidapiBackend()
    : library_(acquireHidLibrary()) {}

HidapiBackend::~HidapiBackend() {
    for (auto& [id, reader] : readers_)
        reader->stop();
    readers_.clear();
    stopWatching();
}

std::vector<UsbHidDeviceInfo> HidapiBackend::listDevices() {
    std::set<std::string> openPaths;
    std::vector<UsbHidDeviceInfo> devices;
    forEachDevice([&](const hid_device_info& d) {
        UsbHidDeviceInfo info;
        info.vendorId = d.vendor_id;
        info.productId = d.product_id;
        info.versionNumber = d.release_number;
        info.primaryUsagePage = d.usage_page;
        info.primaryUsage = d.usage;
        info.manufacturer = fromWide(d.manufacturer_string);
        info.product = fromWide(d.product_string);
        info.serialNumber = fromWide(d.serial_number);
        info.devicePath = QString::fromLocal8Bit(d.path);
        switch (d.bus_type) {
        case HID_API_BUS_USB:
            info.transport = QStringLiteral("USB");
            break;
        case HID_API_BUS_BLUETOOTH:
            info.transport = QStringLiteral("Bluetooth");
            break;
        case HID_API_BUS_I2C:
            info.transport = QStringLiteral("I2C");
            break;
        case HID_API_BUS_SPI:
            info.transport = QStringLiteral("SPI");
            break;
        default:
            break;
        }
        devices.push_back(std::move(info));
    });
    return devices;
}

larko::Subscription HidapiBackend::watchDevices(DevicesCallback onChange) {
    const int id = nextWatcher_++;
    if (watchers_.empty()) {
        lastList_ = listDevices();
        startWatching();
    }
    watchers_[id] = std::move(onChange);
    return larko::Subscription([this, id] {
        watchers_.erase(id);
        if (watchers_.empty())
            stopWatching();
    });
}

void HidapiBackend::startWatching() {
    udev_ = udev_new();
    monitor_ = udev_ ? udev_monitor_new_from_netlink(udev_, "udev") : nullptr;
    if (monitor_ &&
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0) {
        monitorNotifier_ =
            new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
        connect(monitorNotifier_, &QSocketNotifier::activated, this, [this] {
            while (auto* device = udev_monitor_receive_device(monitor_))
                udev_device_unref(device);
            publishIfChanged();
        });
        return;
    }
    larko::logLine(
        QStringLiteral("No udev monitor for HID devices; checking for changes every 2 s"));
    pollTimer_ = new QTimer(this);
    connect(pollTimer_, &QTimer::timeout, this, &HidapiBackend::publishIfChanged);
    pollTimer_->start(2000);
}

void HidapiBackend::stopWatching() {
    delete monitorNotifier_;
    monitorNotifier_ = nullptr;
    delete pollTimer_;
    pollTimer_ = nullptr;
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    monitor_ = nullptr;
    udev_ = nullptr;
}

void HidapiBackend::publishIfChanged() {
    auto devices = listDevices();
    if (devices == lastList_)
        return;
    lastList_ = devices;
    // A watcher may cancel itself or others while being told.
    const auto snapshot = watchers_;
    for (const auto& [id, callback] : snapshot)
        if (watchers_.contains(id))
            callback(devices);
}

larko::Subscription HidapiBackend::readReports(int vendorId, int productId, ReportCallback onReport,
                                               ErrorCallback onError) {
    const int id = nextReader_++;
    std::vector<HidInterfaceIo> interfaces;
    QString failure;
    forEachDevice([&](const hid_device_info& d) {
        if (d.vendor_id != vendorId || d.product_id != productId)
            return;
        hid_device* device = hid_open_path(d.path);
        if (!device) {
            failure = lastError(nullptr);
            return;
        }
        interfaces.push_back({[device](unsigned char* buffer, std::size_t size, int timeoutMs) {
                                  return hid_read_timeout(device, buffer, size, timeoutMs);
                              },
                              [device] { return lastError(device); },
                              // The library stays up until the thread has closed its device.
                              [device, library = library_] { hid_close(device); }});
    });

    if (interfaces.empty()) {
        const auto message =
            QStringLiteral("Cannot open HID device %1: %2")
                .arg(deviceKey(vendorId, productId),
                     failure.isEmpty() ? QStringLiteral("not connected") : failure);
        readers_[id] = HidReportThreads::start({}, this, {}, {});
        // Never inside the listen call; not after the listener ended.
        QMetaObject::invokeMethod(
            this,
            [this, id, onError, message] {
                if (readers_.erase(id))
                    onError(message);
            },
            Qt::QueuedConnection);
    } else {
        readers_[id] = HidReportThreads::start(
            std::move(interfaces), this, std::move(onReport),
            [this, id, onError, key = deviceKey(vendorId, productId)](const QString& error) {
                readers_.erase(id);
                onError(QStringLiteral("HID device %1 was lost: %2").arg(key, error));
            });
    }
    return larko::Subscription([this, id] {
        // Moved out first: stopping releases callbacks that may hold other subscriptions.
        if (auto node = readers_.extract(id))
            node.mapped()->stop();
    });
}

bool HidapiBackend::sendData(int vendorId, int productId, int interfaceNumber,
                             const QByteArray& data) {
    std::string path;
    forEachDevice([&](const hid_device_info& d) {
        if (path.empty() && d.vendor_id == vendorId && d.product_id == productId &&
            d.interface_number == interfaceNumber)
            path = d.path;
    });
    const QString where =
        QStringLiteral("%1 interface %2").arg(deviceKey(vendorId, productId)).arg(interfaceNumber);
    if (path.empty()) {
        larko::logLine(QStringLiteral("No HID device ") + where);
        return false;
    }
    hid_device* device = hid_open_path(path.c_str());
    if (!device) {
        larko::logLine(
            QStringLiteral("Cannot open HID device %1: %2").arg(where, lastError(nullptr)));
        return false;
    }
    // hidapi takes the report id first; the device uses no numbered reports, so it is 0.
    QByteArray report(1, '\0');
    report += data;
    const int written =
        hid_write(device, reinterpret_cast<const unsigned char*>(report.constData()),
                  static_cast<size_t>(report.size()));
    if (written < 0)
        larko::logLine(QStringLiteral("HID write to %1 failed: %2").arg(where, lastError(device)));
    hid_close(device);
    return written >= 0;
}

} // namespace senvo
