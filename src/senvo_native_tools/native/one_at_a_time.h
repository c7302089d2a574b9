#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <utility>

namespace senvo {

// Lets one flow at a time through, in the order they asked: a second paste must not save the
// first one's text as the "previous" clipboard content, and dictations that wait behind a slow
// paste are pasted in the order they were made. UI thread only, with a running event loop.
class OneAtATime {
public:
    class Turn {
    public:
        explicit Turn(OneAtATime* owner)
            : owner_(owner) {}
        Turn(Turn&& other) noexcept
            : owner_(std::exchange(other.owner_, nullptr)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (owner_)
                owner_->handOn();
        }

    private:
        OneAtATime* owner_;
    };

    [[nodiscard]] QCoro::Task<Turn> waitForTurn() {
        co_await Queue{this};
        co_return Turn(this);
    }

private:
    // Takes the free turn at once; otherwise waits in line and resumes holding the turn.
    struct Queue {
        OneAtATime* owner;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> waiter) {
            if (!owner->busy_) {
                owner->busy_ = true;
                return false;
            }
            owner->waiters_.push_back(waiter);
            return true;
        }
        void await_resume() const noexcept {}
    };

    // The turn passes straight to the longest waiter, so nobody can overtake it. It resumes from
    // the event loop, not inside the releasing flow's own teardown.
    void handOn() {
        if (waiters_.empty()) {
            busy_ = false;
            return;
        }
        const auto next = waiters_.front();
        waiters_.pop_front();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool busy_ = false;
    std::deque<std::coroutine_handle<>> waiters_;
};

} // namespace senvo
