#pragma once

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <utility>

namespace senvo {

// Lets one flow at a time through: a second paste must not save the
// first one's text as the "previous" clipboard content. UI thread only.
class OneAtATime {
public:
    class Turn {
    public:
        explicit Turn(bool* busy)
            : busy_(busy) {}
        Turn(Turn&& other) noexcept
            : busy_(std::exchange(other.busy_, nullptr)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (busy_)
                *busy_ = false;
        }

    private:
        bool* busy_;
    };

    [[nodiscard]] QCoro::Task<Turn> waitForTurn() {
        while (busy_)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        busy_ = true;
        co_return Turn(&busy_);
    }

private:
    bool busy_ = false;
};

} // namespace senvo
