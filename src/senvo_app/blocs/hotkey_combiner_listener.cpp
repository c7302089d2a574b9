/*
 * Reduces the hook's per-key events to the state of one combination: held_ collects the codes now
 * down, and maybeEmit sends an event only when that state flips.
 */
#include "blocs/hotkey_combiner_listener.h"

#include "utils/key_events.h"

#include "larko_utils/async/uncaught_errors.h"
#include "larko_utils/log/log.h"
#include "senvo_native_tools/native/senvo_native_tools.h"

#include <algorithm>

namespace senvo {

HotkeyCombinerListener::HotkeyCombinerListener(HotkeyService& hotkeys,
                                               const std::vector<std::int64_t>& logicalKeyIds)
    : recordCode_(nativeKeyCodeFromLogicalKeyId(LogicalKeyIds::mediaRecord)) {
    // A repeated key stays twice in the list for the hook but once in required_: codes 5, 5 give
    // [5, 5] and {5}.
    for (const auto id : logicalKeyIds) {
        const int code = nativeKeyCodeFromLogicalKeyId(id);
        keyCodes_.append(code);
        required_.insert(code);
    }
    // Installed before the hook is listened to, so teardown is ready by the first event.
    controller_.setOnCancel([this] {
        keyEvents_.cancel();
        controller_.close();
    });
    keyEvents_ = hotkeys.listen(keyCodes_).listen(
        [this](const KeyCodeEvent& event) { onKeyEvent(event); },
        // Nobody can act on a broken event; report it and keep listening.
        [](std::exception_ptr error) {
            larko::UncaughtErrors::report(QStringLiteral("hotkey events"), error);
        });
}

void HotkeyCombinerListener::onKeyEvent(const KeyCodeEvent& event) {
    larko::logLine(QStringLiteral("Hotkey event: ") + event.toString());
    if (event.type == KeyCodeEventType::down)
        held_.insert(event.keyCode);
    else
        held_.erase(event.keyCode);
    maybeEmit();
}

void HotkeyCombinerListener::maybeEmit() {
    // std::includes needs sorted ranges, which std::set provides.
    const bool satisfied =
        std::includes(held_.begin(), held_.end(), required_.begin(), required_.end()) ||
        held_.contains(recordCode_);
    // With {1, 2} required, 1 down emits nothing, 2 down emits `down`, a repeated 2 down nothing,
    // 1 up emits `up`, and 2 up nothing.
    if (satisfied && !active_) {
        active_ = true;
        controller_.add(HotkeyEventType::down);
    } else if (!satisfied && active_) {
        active_ = false;
        controller_.add(HotkeyEventType::up);
    }
}

} // namespace senvo
