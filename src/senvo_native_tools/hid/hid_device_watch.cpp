/*
 * Compares each fresh enumeration with the last known device list and passes the new list on when
 * the two differ. The first watcher records the starting list and starts the trigger, which is
 * either the object returned by the hint source or a timer; both lead to publishIfChanged. When
 * the last subscription ends the trigger is dropped, and the next first watcher begins again with
 * a new starting list.
 */
#include "hid_device_watch.h"

#include "larko_utils/log/log.h"

#include <QTimer>

namespace senvo {

HidDeviceWatch::HidDeviceWatch(Enumerate enumerate, ChangeHints changeHints,
                               std::chrono::milliseconds pollInterval)
    : enumerate_(std::move(enumerate))
    , changeHints_(std::move(changeHints))
    , pollInterval_(pollInterval) {}

HidDeviceWatch::~HidDeviceWatch() = default;

larko::Subscription HidDeviceWatch::watch(HidBackend::DevicesCallback onChange) {
    const int id = nextWatcher_++;
    if (watchers_.empty()) {
        lastList_ = enumerate_();
        start();
    }
    watchers_[id] = std::move(onChange);
    return larko::Subscription([this, id] {
        // erase gives 0 for an id that is already gone, so stop() runs only when this very removal
        // empties the map.
        if (watchers_.erase(id) && watchers_.empty())
            stop();
    });
}

void HidDeviceWatch::start() {
    if (changeHints_) {
        hints_ = changeHints_([this] { publishIfChanged(); });
        if (hints_)
            return;
        larko::logLine(QStringLiteral("No udev monitor for HID devices; checking for changes every "
                                      "%1 s")
                           .arg(static_cast<double>(pollInterval_.count()) / 1000.0));
    }
    pollTimer_ = new QTimer(this);
    connect(pollTimer_, &QTimer::timeout, this, &HidDeviceWatch::publishIfChanged);
    pollTimer_->start(pollInterval_);
}

void HidDeviceWatch::stop() {
    // The last watcher may leave from inside a hint or a timeout: delete their senders later.
    if (hints_)
        hints_.release()->deleteLater();
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_->deleteLater();
        pollTimer_ = nullptr;
    }
}

void HidDeviceWatch::publishIfChanged() {
    if (watchers_.empty()) // a hint that came after the last watcher left
        return;
    auto devices = enumerate_();
    if (devices == lastList_)
        return;
    // Stored before the callbacks run, so a nested check compares with the new list and does not
    // report the same change twice.
    lastList_ = devices;
    // A watcher may cancel itself or others while being told.
    const auto snapshot = watchers_;
    for (const auto& [id, callback] : snapshot)
        if (watchers_.contains(id))
            callback(devices);
}

} // namespace senvo
