#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace senvo {

// Change hints for HidDeviceWatch from a udev monitor of the hidraw subsystem: `mayHaveChanged`
// runs on this thread after each batch of events. Null when udev cannot be reached (a container
// without udev, for example).
std::unique_ptr<QObject> startHidrawMonitor(std::function<void()> mayHaveChanged);

} // namespace senvo
