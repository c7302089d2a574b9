#pragma once

#include <thread>

namespace senvo {

// Does on a thread of its own what the first question to the secure store would otherwise wait
// for on the UI thread: loading the keyring library with its dependencies, connecting to the
// session bus and opening a session with the keyring. Start-up begins it before it loads the
// views, which take longer, so the stored session is then read in a few messages. It reads and
// writes nothing, and the store works the same whether it has finished, is still running or
// failed (no bus, no keyring): the library and the bus connection are shared and safe to set up
// from two threads at once.
class SecureStoreWarmUp {
public:
    SecureStoreWarmUp();
    ~SecureStoreWarmUp(); // waits for the thread
    SecureStoreWarmUp(const SecureStoreWarmUp&) = delete;
    SecureStoreWarmUp& operator=(const SecureStoreWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace senvo
