#pragma once

#include <X11/Xlib.h>

namespace senvo {

// Types characters with XTest as a keyboard would: through the key that carries the character
// (with Shift where it is on the second level), or, for characters the keyboard map lacks on
// those levels (umlauts on a US map, ß, €, typographic quotes, emoji), through a spare keycode
// that is mapped to the character for the moment. The spare keycode gets its empty mapping back
// when the typing ends. Line breaks are Return, tabs Tab. UI thread only, on the given connection.
class X11KeyTyping {
public:
    explicit X11KeyTyping(Display* display);
    ~X11KeyTyping();
    X11KeyTyping(const X11KeyTyping&) = delete;
    X11KeyTyping& operator=(const X11KeyTyping&) = delete;

    // False when the character needed the spare keycode and the map has none free.
    bool type(char32_t character);
    // Whether the user holds Escape down now (the typing never sends it).
    bool escapeHeld() const;
    // Whether the last type() changed the keyboard map: clients reload it before the key
    // arrives, which is worth a short pause.
    bool remapped() const { return remapped_; }

private:
    void tap(KeyCode code, bool shift);

    Display* display_;
    KeyCode spare_ = 0;
    KeySym spareSymbol_ = NoSymbol;
    bool remapped_ = false;
};

} // namespace senvo
