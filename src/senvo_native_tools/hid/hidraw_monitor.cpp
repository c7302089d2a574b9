/*
 * Turns udev events of the hidraw subsystem into plain calls of a callback. The start function
 * builds the udev context and a filtered monitor, then hands both to a HidrawMonitor, which owns
 * them from then on. A socket notifier on the monitor's descriptor wakes it through the Qt event
 * loop, so the creating thread needs one.
 */
#include "hidraw_monitor.h"

#include <QSocketNotifier>

#include <libudev.h>

namespace senvo {

namespace {

class HidrawMonitor final : public QObject {
public:
    HidrawMonitor(udev* context, udev_monitor* monitor, std::function<void()> mayHaveChanged)
        : udev_(context)
        , monitor_(monitor)
        , notifier_(udev_monitor_get_fd(monitor), QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this,
                [this, mayHaveChanged = std::move(mayHaveChanged)] {
                    // Empties the queue first, so three waiting events lead to one call. The
                    // devices themselves are not looked at.
                    while (auto* device = udev_monitor_receive_device(monitor_))
                        udev_device_unref(device);
                    mayHaveChanged();
                });
    }
    ~HidrawMonitor() override {
        // The notifier member outlives this body, so it is switched off before its descriptor goes
        // away with the monitor.
        notifier_.setEnabled(false);
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }

private:
    udev* udev_;
    udev_monitor* monitor_;
    QSocketNotifier notifier_;
};

} // namespace

std::unique_ptr<QObject> startHidrawMonitor(std::function<void()> mayHaveChanged) {
    udev* context = udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        // Until the HidrawMonitor exists, nothing else releases these two.
        if (monitor)
            udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<HidrawMonitor>(context, monitor, std::move(mayHaveChanged));
}

} // namespace senvo
