#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace senvo {

// A monotonic time source. The dictation's thresholds are read through it, so tests can drive it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::microseconds now() const = 0;
};

class SteadyClock final : public Clock {
public:
    std::chrono::microseconds now() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

// Measures the time it runs; stopping keeps the time measured so far, `reset` sets it to zero
// (while running it measures on from zero).
class Stopwatch {
public:
    explicit Stopwatch(std::shared_ptr<const Clock> clock)
        : clock_(std::move(clock)) {}

    void start() {
        if (!startedAt_)
            startedAt_ = clock_->now();
    }
    void stop() {
        if (startedAt_) {
            accumulated_ += clock_->now() - *startedAt_;
            startedAt_.reset();
        }
    }
    void reset() {
        accumulated_ = {};
        if (startedAt_)
            startedAt_ = clock_->now();
    }
    bool isRunning() const { return startedAt_.has_value(); }

    std::chrono::microseconds elapsed() const {
        return accumulated_ +
               (startedAt_ ? clock_->now() - *startedAt_ : std::chrono::microseconds{});
    }
    // Whole milliseconds, rounded toward zero.
    long long elapsedMilliseconds() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()).count();
    }

private:
    std::shared_ptr<const Clock> clock_;
    std::chrono::microseconds accumulated_{};
    std::optional<std::chrono::microseconds> startedAt_;
};

} // namespace senvo
