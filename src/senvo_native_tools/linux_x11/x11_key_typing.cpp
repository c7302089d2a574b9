/*
 * Types single characters as fake key presses through the XTest extension. A character that the
 * keyboard has on its plain or Shift level is tapped on its own key; any other is put on a spare
 * keycode, one without symbols, and tapped there. The spare keys act as a small cache in which the
 * least recently used one is remapped first. The destructor empties the mapped ones again, so the
 * display must still be open then.
 */
#include "x11_key_typing.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace senvo {

namespace {

KeySym keysymOf(char32_t character) {
    switch (character) {
    case U'\n':
    case U'\r':
        return XK_Return;
    case U'\t':
        return XK_Tab;
    default:
        break;
    }
    // Latin-1 keysyms are the code points themselves; everything else has its Unicode keysym.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff))
        return character;
    // The euro sign U+20AC becomes 0x010020AC.
    return 0x01000000 | character;
}

// Keycodes without any symbol, at most `count`, from the top of the range (where keyboards have
// no keys).
std::vector<KeyCode> findSpareKeycodes(Display* display, std::size_t count) {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    int perCode = 0;
    // One flat array with perCode symbols for each keycode: with minCode 8 and perCode 7, the
    // symbols of keycode 10 start at index 14.
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1,
                                      &perCode);
    if (!map)
        return {};
    std::vector<KeyCode> spares;
    for (int code = maxCode; code >= minCode && spares.size() < count; --code) {
        bool empty = true;
        for (int i = 0; i < perCode && empty; ++i)
            empty = map[(code - minCode) * perCode + i] == NoSymbol;
        if (empty)
            spares.push_back(static_cast<KeyCode>(code));
    }
    XFree(map);
    return spares;
}

void mapKeycode(Display* display, KeyCode code, KeySym symbol) {
    // The same symbol on both levels: a held Shift or Caps Lock changes nothing.
    KeySym symbols[2] = {symbol, symbol};
    XChangeKeyboardMapping(display, code, 2, symbols, 1);
    // Waits until the server has processed the new mapping, so that the tap that follows comes
    // after it.
    XSync(display, False);
}

} // namespace

X11KeyTyping::X11KeyTyping(Display* display)
    : display_(display) {}

X11KeyTyping::~X11KeyTyping() {
    for (const SpareKey& spare : spares_)
        if (spare.symbol != NoSymbol)
            mapKeycode(display_, spare.code, NoSymbol);
}

bool X11KeyTyping::isSpare(KeyCode code) const {
    return std::any_of(spares_.begin(), spares_.end(),
                       [code](const SpareKey& spare) { return spare.code == code; });
}

// shiftKey is 0 when no Shift is wanted or the keyboard has none, and then the key is tapped
// alone. Otherwise Shift goes down before the key and up after it.
void X11KeyTyping::tap(KeyCode code, bool shift) {
    const KeyCode shiftKey = shift ? XKeysymToKeycode(display_, XK_Shift_L) : 0;
    if (shiftKey)
        XTestFakeKeyEvent(display_, shiftKey, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (shiftKey)
        XTestFakeKeyEvent(display_, shiftKey, False, CurrentTime);
    XSync(display_, False);
}

// Returns false only when the character is not on a usable level of the keyboard and there is no
// spare keycode. remapped_ tells whether this call had to change the keyboard mapping.
bool X11KeyTyping::type(char32_t character) {
    remapped_ = false;
    const KeySym symbol = keysymOf(character);
    // The lookup also finds symbols that were put on spare keys earlier. Those are left to the
    // code below, which keeps their lastUse current.
    if (const KeyCode code = XKeysymToKeycode(display_, symbol); code && !isSpare(code)) {
        if (XkbKeycodeToKeysym(display_, code, 0, 0) == symbol) {
            tap(code, false);
            return true;
        }
        // Only levels 0 and 1 of the first group can be reached by tap(). A symbol that needs
        // AltGr or another layout group goes to a spare key.
        if (XkbKeycodeToKeysym(display_, code, 0, 1) == symbol) {
            tap(code, true);
            return true;
        }
    }
    if (!sparesLookedFor_) {
        // Enough for the special characters of a long dictation; the rest stay free for others.
        for (const KeyCode code : findSpareKeycodes(display_, 16))
            spares_.push_back({code});
        // Set even when none were found, so the keyboard map is searched once per object.
        sparesLookedFor_ = true;
    }
    if (spares_.empty())
        return false;
    auto spare = std::find_if(spares_.begin(), spares_.end(),
                              [symbol](const SpareKey& key) { return key.symbol == symbol; });
    if (spare == spares_.end()) {
        // The spare with the lowest lastUse gives up its symbol. With 16 spares in use, the 17th
        // different character replaces the one typed longest ago.
        spare = std::min_element(
            spares_.begin(), spares_.end(),
            [](const SpareKey& a, const SpareKey& b) { return a.lastUse < b.lastUse; });
        mapKeycode(display_, spare->code, symbol);
        spare->symbol = symbol;
        remapped_ = true;
    }
    // A growing counter, not a time, gives the order of use.
    spare->lastUse = ++uses_;
    tap(spare->code, false);
    return true;
}

bool X11KeyTyping::escapeHeld() const {
    const KeyCode escape = XKeysymToKeycode(display_, XK_Escape);
    if (!escape)
        return false;
    char keys[32];
    XQueryKeymap(display_, keys);
    // The 32 bytes hold one bit for each of 256 keycodes: keycode 9 is bit 1 of byte 1.
    return keys[escape / 8] & (1 << (escape % 8));
}

} // namespace senvo
