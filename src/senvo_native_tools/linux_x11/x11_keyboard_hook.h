#pragma once

#include "native/native_backends.h"

#include <QObject>

#include <array>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

typedef struct _XDisplay Display;

namespace senvo {

// The system-wide key hook on X11: XInput2 raw key events of the root window, read on a thread
// with its own X connection. Raw events are copies: the keys are neither grabbed nor consumed,
// so the focused application still gets them. Keys are filtered on the reading thread and only
// the registered ones are posted to the UI thread.
class X11KeyboardHook final : public QObject, public KeyboardHook {
public:
    X11KeyboardHook();
    ~X11KeyboardHook() override;

    void start(const QList<int>& keyCodes, Callback callback) override;
    void stop() override;

private:
    void open();
    void readEvents();
    void loadKeyMap();
    void deliver(KeyCodeEvent event, unsigned generation);

    Display* display_ = nullptr;
    int xinputOpcode_ = 0;
    int wakeFd_ = -1;
    std::thread reader_;
    std::array<int, 256> keyCodeOfX_{}; // X keycode -> Windows key code; reader thread only

    std::mutex mutex_;
    std::set<int> watched_;
    unsigned generation_ =
        0; // bumped on every start and stop: late events of an old listener are dropped

    Callback callback_; // UI thread only
};

} // namespace senvo
