#pragma once

#include <vector>

#include <X11/Xlib.h>

namespace senvo {

// Types characters with XTest as a keyboard would: through the key that carries the character
// (with Shift where it is on the second level), or, for characters the keyboard map lacks on
// those levels (umlauts on a US map, ß, €, typographic quotes, emoji), through spare keycodes
// mapped to those characters for the moment. Each such character keeps its own spare keycode
// while there are enough; only then is the one used longest ago mapped anew. An application
// reloads the whole map some time after it changed, so a keycode remapped while its earlier key
// still waits in the application's queue would be read as the new character. The spare keycodes
// get their empty mapping back when the typing ends. Line breaks are Return, tabs Tab. UI thread
// only, on the given connection.
class X11KeyTyping {
public:
    explicit X11KeyTyping(Display* display);
    ~X11KeyTyping();
    X11KeyTyping(const X11KeyTyping&) = delete;
    X11KeyTyping& operator=(const X11KeyTyping&) = delete;

    // False when the character needed a spare keycode and the map has none free.
    bool type(char32_t character);
    // Whether the user holds Escape down now (the typing never sends it).
    bool escapeHeld() const;
    // Whether the last type() changed the keyboard map: clients reload it before the key
    // arrives, which is worth a short pause.
    bool remapped() const { return remapped_; }

private:
    struct SpareKey {
        KeyCode code = 0;
        KeySym symbol = NoSymbol;
        unsigned long lastUse = 0;
    };

    void tap(KeyCode code, bool shift);
    bool isSpare(KeyCode code) const;

    Display* display_;
    std::vector<SpareKey> spares_;
    bool sparesLookedFor_ = false;
    unsigned long uses_ = 0;
    bool remapped_ = false;
};

} // namespace senvo
