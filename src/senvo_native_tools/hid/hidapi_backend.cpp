/*
 * Lists, watches, listens to and writes HID devices through hidapi. Listing, listening and sending
 * each start from a fresh enumeration, and only a listener keeps device handles open after its
 * call returns. A listener is an id in readers_ with its reading threads; the id leaves the map
 * when the subscription ends or an error is delivered, and whichever comes first makes the other
 * do nothing. The library reference is shared with the close functions of the opened interfaces,
 * so hidapi can stay up longer than the backend.
 */
#include "hidapi_backend.h"

#include "larko_utils/log/log.h"

#ifndef _WIN32
#include "hidraw_monitor.h"
#endif

#include <hidapi/hidapi.h>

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
    // Zero for vendor and product matches every device. The paths and strings belong to this list
    // and die with hid_free_enumeration, so `fn` must copy what it wants to keep.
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
    // Only the step from 0 to 1 users starts the library. A failed start is logged but still
    // counted, so the matching release below stays balanced.
    if (users->count++ == 0 && hid_init() != 0)
        larko::logLine(QStringLiteral("HID library could not start: ") + lastError(nullptr));
    // The pointer is null and serves only as a counter: shared_ptr still runs the deleter when its
    // last copy goes, and that gives back this one use.
    return std::shared_ptr<void>(nullptr, [](void*) {
        const std::lock_guard last(users->lock);
        if (--users->count == 0)
            hid_exit();
    });
}

HidDeviceWatch::ChangeHints changeHints() {
#ifndef _WIN32
    return startHidrawMonitor;
#else
    // Windows tells windows, not libraries, about arriving devices: enumerating is the watch.
    return {};
#endif
}

} // namespace

// library_ is declared before deviceWatch_, so hidapi is started before the watch can enumerate
// and is released after the watch is gone.
HidapiBackend::HidapiBackend()
    : library_(acquireHidLibrary())
    , deviceWatch_([this] { return listDevices(); }, changeHints()) {}

// Each reader must be stopped while this object still exists, because the detached threads use it
// as their receiver. They may run on for up to one read timeout, but they post nothing more.
HidapiBackend::~HidapiBackend() {
    for (auto& [id, reader] : readers_)
        reader->stop();
    readers_.clear();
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
        info.devicePath = QString::fromUtf8(d.path); // hidapi gives UTF-8 on every system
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
        // Other bus types leave the transport at its default.
        default:
            break;
        }
        devices.push_back(std::move(info));
    });
    return devices;
}

larko::Subscription HidapiBackend::watchDevices(DevicesCallback onChange) {
    return deviceWatch_.watch(std::move(onChange));
}

// Opens every interface of the matching devices and listens to those that open. One that fails to
// open is passed over as long as another one succeeds.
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
            // Only the last failure is kept, and it is reported only when no interface could be
            // opened.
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
        // A reader without interfaces starts no thread. It only holds the id, so that ending the
        // subscription before the queued call runs removes the entry and silences the message.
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
                // The reader has already stopped itself when this runs, so dropping the entry is
                // enough. It goes before onError, so a listener that cancels its subscription in
                // the callback finds nothing left to stop.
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

// Opens the interface for this one write and closes it again, independent of any listener on the
// same device. False means that it was not found, could not be opened or the write failed.
bool HidapiBackend::sendData(int vendorId, int productId, int interfaceNumber,
                             const QByteArray& data) {
    std::string path;
    forEachDevice([&](const hid_device_info& d) {
        // The first matching path wins. It is copied into a string because the enumeration is
        // freed before the device is opened.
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
    // The length includes the report id: 8 bytes of data are written as 9.
    const int written =
        hid_write(device, reinterpret_cast<const unsigned char*>(report.constData()),
                  static_cast<size_t>(report.size()));
    if (written < 0)
        larko::logLine(QStringLiteral("HID write to %1 failed: %2").arg(where, lastError(device)));
    // Closed only after the error text was read, since lastError needs the open handle.
    hid_close(device);
    return written >= 0;
}

} // namespace senvo
