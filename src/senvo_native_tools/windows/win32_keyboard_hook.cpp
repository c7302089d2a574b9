/*
 * Watches keys system-wide from a thread of its own. `start` stores the keys and the receiver,
 * launches the thread and waits on a promise until the hook is installed or refused; the hook
 * procedure then posts key events to the thread's loop, which filters them and calls the receiver.
 * The mutex guards the keys and the receiver, which callers and loop share. `stop` clears both,
 * ends the loop and joins the thread.
 */
#include "win32_keyboard_hook.h"

#include <windows.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

namespace senvo::win32 {

namespace {

constexpr UINT keyMessage = WM_APP + 1;
// The hook procedure has no context of its own; there is one hook thread per process.
std::atomic<DWORD> hookThreadId{0};

LRESULT CALLBACK lowLevelKeyboardProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        // Keys pressed while Alt is held arrive as the SYSKEY variant.
        const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
        PostThreadMessageW(hookThreadId.load(), keyMessage, key->vkCode, down ? 1 : 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

KeyboardHook::~KeyboardHook() {
    stop();
}

void KeyboardHook::start(const std::vector<int>& virtualKeys, OnKey onKey) {
    {
        std::lock_guard lock(mutex_);
        watched_ = std::set<int>(virtualKeys.begin(), virtualKeys.end());
        onKey_ = std::move(onKey);
    }
    // A running hook is kept; the swap above is all a second `start` needs.
    if (thread_.joinable())
        return;
    std::promise<void> installed;
    auto result = installed.get_future();
    thread_ = std::thread([this, &installed] { run(installed); });
    try {
        result.get();
    } catch (...) {
        // `run` has returned by then. Joining leaves `thread_` empty, so a later `start` can try
        // again.
        thread_.join();
        throw;
    }
}

void KeyboardHook::stop() {
    {
        std::lock_guard lock(mutex_);
        watched_.clear();
        onKey_ = {};
    }
    if (thread_.joinable()) {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        // `stop` must not be called from the receiver: the thread would join itself.
        thread_.join();
    }
}

void KeyboardHook::run(std::promise<void>& installed) {
    MSG message;
    // Creates this thread's message queue before anyone posts to it.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // Set before the promise is fulfilled, so `stop` finds a valid id once `start` has returned.
    threadId_ = GetCurrentThreadId();
    hookThreadId = threadId_;
    HHOOK hook =
        SetWindowsHookExW(WH_KEYBOARD_LL, lowLevelKeyboardProc, GetModuleHandleW(nullptr), 0);
    if (!hook) {
        installed.set_exception(std::make_exception_ptr(std::runtime_error(
            "Cannot install the keyboard hook: error " + std::to_string(GetLastError()))));
        return;
    }
    installed.set_value();
    // Zero stands for WM_QUIT and -1 for an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message != keyMessage)
            continue;
        const int virtualKey = static_cast<int>(message.wParam);
        // Copied under the lock and called outside it, so a receiver may call `start` without a
        // deadlock.
        OnKey receiver;
        {
            std::lock_guard lock(mutex_);
            if (!watched_.contains(virtualKey))
                continue;
            receiver = onKey_;
        }
        if (receiver)
            receiver(virtualKey, message.lParam != 0);
    }
    UnhookWindowsHookEx(hook);
    hookThreadId = 0;
}

} // namespace senvo::win32
