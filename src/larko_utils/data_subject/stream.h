#pragma once

#include "subscription.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace larko {

template <typename T> class StreamController;

namespace detail {

template <typename T> struct StreamListener {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
    bool active = true;
};

template <typename T> struct StreamState {
    std::vector<std::shared_ptr<StreamListener<T>>> listeners;
    std::function<void()> onListen;           // the first listener arrived
    std::function<void()> onCancel;           // the last listener left
    std::function<std::optional<T>()> replay; // value handed to each new listener first
    bool closed = false;

    void remove(const std::shared_ptr<StreamListener<T>>& listener) {
        if (!listener->active)
            return;
        listener->active = false;
        std::erase(listeners, listener);
        if (listeners.empty() && onCancel)
            onCancel();
    }

    template <typename Fn> void forEachListener(Fn&& fn) {
        // A listener may subscribe or cancel others while being called: walk a snapshot and
        // skip whoever was cancelled meanwhile.
        const auto snapshot = listeners;
        for (const auto& listener : snapshot)
            if (listener->active)
                fn(*listener);
    }
};

} // namespace detail

// A broadcast stream: every listener gets every event from the moment it listens. Events are
// delivered synchronously on the thread that adds them (the UI thread in this program).
template <typename T> class Stream {
public:
    using DataCallback = std::function<void(const T&)>;
    using ErrorCallback = std::function<void(std::exception_ptr)>;
    using DoneCallback = std::function<void()>;

    [[nodiscard]] Subscription listen(DataCallback onData, ErrorCallback onError = {},
                                      DoneCallback onDone = {}) const {
        auto state = state_;
        if (state->closed) {
            if (onDone)
                onDone();
            return {};
        }
        auto listener = std::make_shared<detail::StreamListener<T>>(
            detail::StreamListener<T>{std::move(onData), std::move(onError), std::move(onDone)});
        state->listeners.push_back(listener);
        if (state->listeners.size() == 1 && state->onListen)
            state->onListen();
        if (state->replay && listener->active)
            if (auto current = state->replay(); current && listener->onData)
                listener->onData(*current);
        std::weak_ptr<detail::StreamState<T>> weak = state;
        return Subscription([weak, listener] {
            if (auto alive = weak.lock())
                alive->remove(listener);
        });
    }

private:
    friend class StreamController<T>;
    explicit Stream(std::shared_ptr<detail::StreamState<T>> state)
        : state_(std::move(state)) {}
    std::shared_ptr<detail::StreamState<T>> state_;
};

// The sending side of a broadcast stream, with an error channel and hooks for the first
// listener arriving and the last one leaving.
template <typename T> class StreamController {
public:
    StreamController()
        : state_(std::make_shared<detail::StreamState<T>>()) {}
    StreamController(const StreamController&) = delete;
    StreamController& operator=(const StreamController&) = delete;

    Stream<T> stream() const { return Stream<T>(state_); }

    void setOnListen(std::function<void()> hook) { state_->onListen = std::move(hook); }
    void setOnCancel(std::function<void()> hook) { state_->onCancel = std::move(hook); }
    void setReplay(std::function<std::optional<T>()> replay) { state_->replay = std::move(replay); }

    bool hasListener() const { return !state_->listeners.empty(); }
    bool isClosed() const { return state_->closed; }

    void add(const T& value) {
        ensureOpen();
        state_->forEachListener([&](auto& l) {
            if (l.onData)
                l.onData(value);
        });
    }

    // Listeners without an error callback do not see errors; the stream stays open.
    void addError(std::exception_ptr error) {
        ensureOpen();
        state_->forEachListener([&](auto& l) {
            if (l.onError)
                l.onError(error);
        });
    }

    // Ends the stream: every listener is told once and detached. Closing twice does nothing.
    void close() {
        if (state_->closed)
            return;
        state_->closed = true;
        auto listeners = std::exchange(state_->listeners, {});
        for (auto& l : listeners) {
            if (!l->active)
                continue;
            l->active = false;
            if (l->onDone)
                l->onDone();
        }
        if (!listeners.empty() && state_->onCancel)
            state_->onCancel();
    }

private:
    void ensureOpen() const {
        if (state_->closed)
            throw std::logic_error("Cannot add an event after the stream was closed");
    }
    std::shared_ptr<detail::StreamState<T>> state_;
};

} // namespace larko
