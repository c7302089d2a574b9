#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace senvo {

// What the hourly update check waits on: a repeating timer the checker can be given. The
// program uses QtRepeatingTimer; tests drive a clock of their own through the same interface.
class RepeatingTimer {
public:
    virtual ~RepeatingTimer() = default;
    // Calls `onTimeout` every `interval` from now on, replacing any earlier schedule.
    virtual void start(std::chrono::seconds interval, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
};

class QtRepeatingTimer final : public RepeatingTimer {
public:
    QtRepeatingTimer() {
        // Hourly work need not be punctual; a coarse timer lets the system batch wake-ups.
        timer_.setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (onTimeout_)
                onTimeout_();
        });
    }
    void start(std::chrono::seconds interval, std::function<void()> onTimeout) override {
        onTimeout_ = std::move(onTimeout);
        timer_.start(interval);
    }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
    std::function<void()> onTimeout_;
};

} // namespace senvo
