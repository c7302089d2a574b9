/*
 * Reads each interface in a detached thread and queues the results as work for the receiver's
 * thread, where the callbacks run. Each thread and each queued item holds a shared pointer to the
 * object, so it outlives whoever started it. receiverLock_ guards the receiver pointer between
 * posting and stopping, while stopped_ is checked in the read loop and again just before queued
 * work runs.
 */
#include "hid_report_threads.h"

#include <thread>

namespace senvo {

HidReportThreads::HidReportThreads(QObject* receiver, ReportCallback onReport,
                                   ErrorCallback onError)
    : receiver_(receiver)
    , onReport_(std::move(onReport))
    , onError_(std::move(onError)) {}

std::shared_ptr<HidReportThreads>
HidReportThreads::start(std::vector<HidInterfaceIo> interfaces, QObject* receiver,
                        ReportCallback onReport, ErrorCallback onError, int readTimeoutMs) {
    auto threads =
        std::make_shared<HidReportThreads>(receiver, std::move(onReport), std::move(onError));
    for (auto& io : interfaces)
        std::thread([threads, io = std::move(io), readTimeoutMs]() mutable {
            threads->read(std::move(io), readTimeoutMs);
        }).detach();
    return threads;
}

void HidReportThreads::read(HidInterfaceIo io, int readTimeoutMs) {
    unsigned char buffer[1024];
    while (!stopped_) {
        // A short timeout lets a stop end the thread promptly.
        const int read = io.read(buffer, sizeof buffer, readTimeoutMs);
        if (read < 0) {
            // The error text is fetched here, on the reading thread, because the interface is
            // closed right after the loop.
            post([error = io.lastError()](HidReportThreads& self) {
                // Copied first, since stop() empties onError_ before the call.
                auto onError = self.onError_;
                self.stop();
                onError(error);
            });
            break;
        }
        if (read > 0)
            post([bytes = QByteArray(reinterpret_cast<const char*>(buffer), read)](
                     HidReportThreads& self) {
                auto onReport = self.onReport_; // the callback may stop the listening
                onReport(bytes);
            });
    }
    io.close();
}

void HidReportThreads::post(std::function<void(HidReportThreads&)> work) {
    // Held until the call is queued, so stop() cannot return while a post still uses the receiver.
    const std::lock_guard lock(receiverLock_);
    if (!receiver_)
        return;
    QMetaObject::invokeMethod(
        receiver_,
        [self = shared_from_this(), work = std::move(work)] {
            // Work that was queued before a stop is dropped here.
            if (!self->stopped_)
                work(*self);
        },
        Qt::QueuedConnection);
}

void HidReportThreads::stop() {
    {
        const std::lock_guard lock(receiverLock_);
        receiver_ = nullptr;
        stopped_ = true;
    }
    onReport_ = {};
    onError_ = {};
}

} // namespace senvo
