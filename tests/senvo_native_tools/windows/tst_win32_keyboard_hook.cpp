/*
 * Injects real key events with sendKey and checks which ones a KeyboardHook hands to its callback.
 * Seen collects the reports as (key, 1 for down or 0 for up) behind a mutex, while wmain pumps
 * messages until enough have arrived and then compares the exact sequence.
 */
#include "windows/win32_keyboard_hook.h"

#include "win32_check.h"

#include <mutex>
#include <utility>
#include <vector>

using senvo::win32::KeyboardHook;
using Event = std::pair<long long, long long>; // virtual key, down

namespace {

struct Seen {
    std::mutex mutex;
    std::vector<Event> events;
    KeyboardHook::OnKey receiver() {
        // The callback keeps a bare pointer to this Seen, so the Seen has to outlive the hook; the
        // cases declare it first, which destroys it last.
        return [this](int key, bool down) {
            std::lock_guard lock(mutex);
            events.push_back({key, down ? 1 : 0});
        };
    }
    size_t size() {
        std::lock_guard lock(mutex);
        return events.size();
    }
    std::vector<Event> take() {
        std::lock_guard lock(mutex);
        return std::exchange(events, {});
    }
};

} // namespace

int wmain() {
    runCase("reportsInjectedRegisteredKeysWithRepeats", [] {
        Seen seen;
        KeyboardHook hook;
        hook.start({'A', VK_LCONTROL, VK_RWIN}, seen.receiver());
        sendKey('A', true);
        sendKey('A', true); // auto-repeat
        sendKey('B', true); // not registered
        sendKey('B', false);
        sendKey('A', false);
        sendKey(VK_LCONTROL, true);
        sendKey(VK_LCONTROL, false);
        sendKey(VK_RCONTROL, true); // the other side is another key
        sendKey(VK_RCONTROL, false);
        // Nine events were sent; three for A and two for left Ctrl should be reported.
        CHECK(pumpUntil([&] { return seen.size() >= 5; }));
        CHECK_EQ(
            seen.take(),
            (std::vector<Event>{{'A', 1}, {'A', 1}, {'A', 0}, {VK_LCONTROL, 1}, {VK_LCONTROL, 0}}));
    });

    runCase("stopEndsReportingAndStartReplacesKeys", [] {
        Seen seen;
        KeyboardHook hook;
        hook.start({'A'}, seen.receiver());
        hook.start({'C'}, seen.receiver());
        sendKey('A', true);
        sendKey('A', false);
        hook.stop();
        sendKey('C', true); // after the stop: nobody hears it
        sendKey('C', false);
        hook.start({'D'}, seen.receiver());
        sendKey('C', true);
        // D goes in after the first C, so D arriving shows that C was already passed over.
        sendKey('D', true);
        sendKey('C', false);
        sendKey('D', false);
        CHECK(pumpUntil([&] { return seen.size() >= 2; }));
        CHECK_EQ(seen.take(), (std::vector<Event>{{'D', 1}, {'D', 0}}));
    });

    return checkResult();
}
