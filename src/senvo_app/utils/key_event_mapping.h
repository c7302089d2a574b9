#pragma once

#include "senvo_db/src/models/logical_key.h"

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

namespace senvo {

// Key events of the client's own window as logical keys, one function per source of key
// information. Each knows the keys of the hotkey table (letters, main-row digits, number pad,
// F1 to F15, the sided modifiers, Space, Enter, Tab, Backspace, arrows, Media Record) and gives
// no key for any other. They read nothing from the running system; logicalKeyFromKeyEvent
// (window_key_events.h) picks the one that fits the platform.

// From the X keysym on the first level of the key's keycode, so that Shift, Caps Lock and
// Num Lock do not change the key: letters come out lower case, KP_Insert and KP_0 both give
// Numpad 0.
std::optional<LogicalKey> logicalKeyFromX11Keysym(std::uint32_t keysym);

// From the Windows virtual-key code and the scan code of a key message, with the extended-key
// flag as bit 0x100 of the scan code (as Qt reports them). The flag tells the right Control and
// Alt keys and the arrow keys from their left and number-pad twins; the scan code tells left
// from right Shift. A modifier whose side cannot be told gives its side-less synonym.
std::optional<LogicalKey> logicalKeyFromWindowsKey(std::uint32_t virtualKey,
                                                   std::uint32_t scanCode);

// From Qt's key code, for events without native key information (synthesized ones, platforms
// without a native reader). Qt::KeypadModifier marks number-pad keys; the plain modifier keys
// give the side-less synonyms, as Qt does not tell their side.
std::optional<LogicalKey> logicalKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers);

// The text that names a key: the character itself for the character plane (97 gives "a", 32 a
// single space), the English key name for the other keys this client knows ("Enter", "F5",
// "Numpad 0", "Control Left", "Control"), and an empty text for any other id.
QString keyLabel(LogicalKey key);

} // namespace senvo
