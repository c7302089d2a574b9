#pragma once

#include "senvo_db/src/models/logical_key.h"

#include <optional>

class QKeyEvent;

namespace senvo {

// The logical key of a key event of the client's own window, read the way the running platform
// reports keys: on X11 from the keycode's first-level keysym, on Windows from the virtual-key
// and scan codes, and from Qt's key code for events without native information. Keys outside
// the hotkey table give no key.
std::optional<LogicalKey> logicalKeyFromKeyEvent(const QKeyEvent& event);

} // namespace senvo
