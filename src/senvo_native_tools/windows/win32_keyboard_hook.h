#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace senvo::win32 {

// A low-level keyboard hook (WH_KEYBOARD_LL) on a thread of its own with a message loop.
// Windows drops a hook whose callback is slow (about 300 ms), so the callback only posts the key
// to the loop and calls the next hook; the loop filters the registered keys and calls
// `onKey` (on the hook's thread). One hook per process.
class KeyboardHook {
public:
    using OnKey = std::function<void(int virtualKey, bool down)>;

    KeyboardHook() = default;
    ~KeyboardHook();
    KeyboardHook(const KeyboardHook&) = delete;
    KeyboardHook& operator=(const KeyboardHook&) = delete;

    // Installs the hook if needed and replaces the keys and the receiver. Throws
    // std::runtime_error when Windows refuses the hook.
    void start(const std::vector<int>& virtualKeys, OnKey onKey);
    void stop();

private:
    void run(std::promise<void>& installed);

    std::thread thread_;
    unsigned long threadId_ = 0;
    std::mutex mutex_;
    std::set<int> watched_;
    OnKey onKey_;
};

} // namespace senvo::win32
