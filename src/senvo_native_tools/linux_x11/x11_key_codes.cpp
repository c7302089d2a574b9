/*
 * Translates keysyms to Windows key codes in two steps: letters, digits, keypad digits and
 * function keys form unbroken ranges on both sides and are mapped by their offset, and the
 * remaining keys are looked up in a table. The function keeps no state between calls apart from
 * that table, which is built on the first one.
 */
#include "x11_key_codes.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_XKB_KEYS
#include <X11/XF86keysym.h>
#include <X11/keysymdef.h>

#include <unordered_map>

namespace senvo {

int windowsKeyCodeFromKeysym(unsigned long keysym) {
    // Small and capital letters share one code, that of the capital: XK_c is 2 after XK_a, which
    // gives 'C', 0x43.
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<int>(keysym - XK_a) + 'A';
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<int>(keysym - XK_A) + 'A';
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<int>(keysym - XK_0) + '0';
    // Keypad digits have codes apart from the main row: XK_KP_5 gives 0x65, XK_5 gives 0x35.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<int>(keysym - XK_KP_0) + 0x60;
    // XK_F5 gives 0x74.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return static_cast<int>(keysym - XK_F1) + 0x70;

    // Several keysyms may share a code: ISO_Level3_Shift (AltGr) counts as the right Alt, Meta as
    // Alt, and both Enter keys are one. Punctuation is listed by its unshifted symbol on a US
    // layout, so a shifted one such as XK_colon gives -1, as do the keypad's navigation keysyms
    // such as XK_KP_Home.
    static const std::unordered_map<unsigned long, int> named{
        {XK_Control_L, 0xA2},
        {XK_Control_R, 0xA3},
        {XK_Shift_L, 0xA0},
        {XK_Shift_R, 0xA1},
        {XK_Alt_L, 0xA4},
        {XK_Alt_R, 0xA5},
        {XK_ISO_Level3_Shift, 0xA5},
        {XK_Meta_L, 0xA4},
        {XK_Meta_R, 0xA5},
        {XK_Super_L, 0x5B},
        {XK_Super_R, 0x5C},
        {XK_Menu, 0x5D},
        {XK_space, 0x20},
        {XK_Return, 0x0D},
        {XK_KP_Enter, 0x0D},
        {XK_BackSpace, 0x08},
        {XK_Tab, 0x09},
        {XK_ISO_Left_Tab, 0x09},
        {XK_Escape, 0x1B},
        {XK_Caps_Lock, 0x14},
        {XK_Num_Lock, 0x90},
        {XK_Scroll_Lock, 0x91},
        {XK_Pause, 0x13},
        {XK_Print, 0x2C},
        {XK_Up, 0x26},
        {XK_Down, 0x28},
        {XK_Left, 0x25},
        {XK_Right, 0x27},
        {XK_Home, 0x24},
        {XK_End, 0x23},
        {XK_Prior, 0x21},
        {XK_Next, 0x22},
        {XK_Insert, 0x2D},
        {XK_Delete, 0x2E},
        {XK_KP_Multiply, 0x6A},
        {XK_KP_Add, 0x6B},
        {XK_KP_Subtract, 0x6D},
        {XK_KP_Decimal, 0x6E},
        {XK_KP_Divide, 0x6F},
        {XK_semicolon, 0xBA},
        {XK_equal, 0xBB},
        {XK_comma, 0xBC},
        {XK_minus, 0xBD},
        {XK_period, 0xBE},
        {XK_slash, 0xBF},
        {XK_grave, 0xC0},
        {XK_bracketleft, 0xDB},
        {XK_backslash, 0xDC},
        {XK_bracketright, 0xDD},
        {XK_apostrophe, 0xDE},
        {XK_less, 0xE2},
        {XF86XK_AudioMute, 0xAD},
        {XF86XK_AudioLowerVolume, 0xAE},
        {XF86XK_AudioRaiseVolume, 0xAF},
        {XF86XK_AudioNext, 0xB0},
        {XF86XK_AudioPrev, 0xB1},
        {XF86XK_AudioStop, 0xB2},
        {XF86XK_AudioPlay, 0xB3},
        // Windows has no key code of its own for the record key; the client's key table gives it
        // the code 121 (shared with F10), so the hook reports it as that.
        {XF86XK_AudioRecord, 0x79},
    };
    const auto it = named.find(keysym);
    return it == named.end() ? -1 : it->second;
}

} // namespace senvo
