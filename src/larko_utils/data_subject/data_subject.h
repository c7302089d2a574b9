#pragma once

#include "stream.h"

#include <memory>
#include <utility>

namespace larko {

// Holder of one observable value. It always has a current value (the initial one is published
// at creation), every publication reaches every listener (also when equal to the current value),
// and each new listener first receives the current value.
template <typename T> class DataSubject {
public:
    explicit DataSubject(T initial = T{})
        : value_(std::move(initial)) {
        controller_.setReplay([this] { return std::optional<T>(value_); });
    }
    DataSubject(const DataSubject&) = delete;
    DataSubject& operator=(const DataSubject&) = delete;

    const T& value() const { return value_; }

    // Every value published from now on, starting with the current one.
    Stream<T> stream() const { return controller_.stream(); }

    void add(T value) {
        if (controller_.isClosed())
            throw std::logic_error("Cannot add a value to a closed DataSubject");
        value_ = std::move(value);
        controller_.add(value_);
    }

    [[nodiscard]] Subscription listen(std::function<void(const T&)> onValue) const {
        return controller_.stream().listen(std::move(onValue));
    }

    // Ends the stream; adding afterwards is a programming error and throws.
    void close() { controller_.close(); }
    bool isClosed() const { return controller_.isClosed(); }

private:
    T value_;
    StreamController<T> controller_;
};

} // namespace larko
