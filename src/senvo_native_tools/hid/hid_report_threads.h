#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace senvo {

// One opened interface of a device, as its reading thread uses it.
struct HidInterfaceIo {
    // Waits up to `timeoutMs` for an input report: its size, 0 for none, negative on failure.
    std::function<int(unsigned char* buffer, std::size_t size, int timeoutMs)> read;
    // Why the last read failed.
    std::function<QString()> lastError;
    // Called once, on the reading thread, when the thread ends.
    std::function<void()> close;
};

// The reading threads of one listened device, one per interface. Stopping never waits for a
// thread: each runs detached, ends after its current read (at most one read timeout) and then
// closes its interface itself. Reports, and the first error, reach the callbacks on the
// receiver's thread while the device is listened to; the first error stops every interface.
class HidReportThreads final : public std::enable_shared_from_this<HidReportThreads> {
public:
    using ReportCallback = std::function<void(const QByteArray&)>;
    using ErrorCallback = std::function<void(const QString&)>;

    // `receiver` carries the callbacks to its thread; stop() before it is destroyed.
    static std::shared_ptr<HidReportThreads> start(std::vector<HidInterfaceIo> interfaces,
                                                   QObject* receiver, ReportCallback onReport,
                                                   ErrorCallback onError, int readTimeoutMs = 200);

    // Ends the delivery at once and lets the threads run out. Receiver's thread only.
    void stop();
    bool stopped() const { return stopped_; }

    HidReportThreads(QObject* receiver, ReportCallback onReport, ErrorCallback onError);

private:
    void read(HidInterfaceIo io, int readTimeoutMs);
    // From a reading thread: hands the work to the receiver's thread, unless stopped.
    void post(std::function<void(HidReportThreads&)> work);

    std::atomic<bool> stopped_{false};
    std::mutex receiverLock_; // stop() against a thread posting to the receiver
    QObject* receiver_;
    // Used and released on the receiver's thread only.
    ReportCallback onReport_;
    ErrorCallback onError_;
};

} // namespace senvo
