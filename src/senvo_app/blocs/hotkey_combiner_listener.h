#pragma once

#include "larko_utils/data_subject/stream.h"
#include "senvo_native_tools/native/native_models.h"

#include <QList>

#include <cstdint>
#include <set>
#include <vector>

namespace senvo {

class HotkeyService;

enum class HotkeyEventType { down, up };

// Turns the per-key changes reported by the system-wide hook into one `down` when the whole
// combination is held (or the media record key alone) and one `up` when it stops being held.
// Listens to the hook from construction; when the last listener of `stream()` leaves, the key
// listener is cancelled and the stream ends.
class HotkeyCombinerListener {
public:
    HotkeyCombinerListener(HotkeyService& hotkeys, const std::vector<std::int64_t>& logicalKeyIds);
    HotkeyCombinerListener(const HotkeyCombinerListener&) = delete;
    HotkeyCombinerListener& operator=(const HotkeyCombinerListener&) = delete;

    larko::Stream<HotkeyEventType> stream() const { return controller_.stream(); }

    // The codes handed to the hook: one per key, in order, duplicates and -1 included.
    const QList<int>& keyCodes() const { return keyCodes_; }

private:
    void onKeyEvent(const KeyCodeEvent& event);
    void maybeEmit();

    QList<int> keyCodes_;
    std::set<int> required_;
    int recordCode_;
    std::set<int> held_;
    bool active_ = false;
    larko::StreamController<HotkeyEventType> controller_;
    larko::Subscription keyEvents_;
};

} // namespace senvo
