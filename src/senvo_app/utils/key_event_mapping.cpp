#include "utils/key_event_mapping.h"

#include "utils/key_events.h"

#include <algorithm>
#include <array>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace senvo {

namespace {

using namespace LogicalKeyIds;

// X keysyms. Their values are fixed by the protocol, so the table needs no X headers.
namespace xk {
constexpr std::uint32_t space = 0x20, digit0 = 0x30, upperA = 0x41, lowerA = 0x61;
constexpr std::uint32_t isoLevel3Shift = 0xfe03, isoLeftTab = 0xfe20;
constexpr std::uint32_t backSpace = 0xff08, tab = 0xff09, returnKey = 0xff0d;
constexpr std::uint32_t left = 0xff51, up = 0xff52, right = 0xff53, down = 0xff54;
constexpr std::uint32_t kpHome = 0xff95, kpLeft = 0xff96, kpUp = 0xff97, kpRight = 0xff98,
                        kpDown = 0xff99, kpPrior = 0xff9a, kpNext = 0xff9b, kpEnd = 0xff9c,
                        kpBegin = 0xff9d, kpInsert = 0xff9e, kp0 = 0xffb0;
constexpr std::uint32_t f1 = 0xffbe;
constexpr std::uint32_t shiftL = 0xffe1, shiftR = 0xffe2, controlL = 0xffe3, controlR = 0xffe4,
                        metaL = 0xffe7, metaR = 0xffe8, altL = 0xffe9, altR = 0xffea,
                        superL = 0xffeb, superR = 0xffec;
constexpr std::uint32_t audioRecord = 0x1008ff1c;
} // namespace xk

// Windows virtual-key codes (checked against the Windows headers at the end of this file).
namespace vk {
constexpr std::uint16_t back = 0x08, tab = 0x09, clear = 0x0c, returnKey = 0x0d;
constexpr std::uint16_t shift = 0x10, control = 0x11, menu = 0x12;
constexpr std::uint16_t space = 0x20, prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr std::uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28, insert = 0x2d;
constexpr std::uint16_t digit0 = 0x30, letterA = 0x41, lWin = 0x5b, rWin = 0x5c;
constexpr std::uint16_t numpad0 = 0x60, f1 = 0x70;
constexpr std::uint16_t lShift = 0xa0, rShift = 0xa1, lControl = 0xa2, rControl = 0xa3,
                        lMenu = 0xa4, rMenu = 0xa5;
} // namespace vk

// Windows reports both Shift keys without the extended flag; only their scan codes differ.
constexpr std::uint8_t scanShiftLeft = 0x2a, scanShiftRight = 0x36;
constexpr std::uint32_t extendedFlag = 0x100;

// The scan codes a Windows row accepts. A synthesized key may come without a scan code; it is
// then taken for the key its virtual-key code names (the arrow, not the number pad).
enum class Scan : std::uint8_t {
    any,
    extended,    // the extended flag
    plain,       // a scan code without the extended flag: left modifier, number-pad key
    notExtended, // no extended flag, or no scan code
    notPlain,    // the extended flag, or no scan code
};

struct WindowsKey {
    std::uint16_t virtualKey = 0; // 0: unused
    Scan scan = Scan::any;
    std::uint8_t scanCode = 0; // the scan code's low byte must be this one; 0: any
};

struct QtKey {
    int key = 0; // 0: unused
    bool keypad = false;
};

// One key in all its forms. The rows of sided modifiers come before the side-less synonyms, so
// a key that names its side never reaches a synonym.
struct KeyRow {
    std::int64_t id = 0;
    QString label; // empty for character keys, whose label is their character
    std::array<std::uint32_t, 3> keysyms{};
    std::array<WindowsKey, 2> windowsKeys{};
    std::array<QtKey, 2> qtKeys{};
};

std::vector<KeyRow> buildKeyTable() {
    std::vector<KeyRow> rows;
    for (int i = 0; i < 26; ++i)
        rows.push_back({'a' + i,
                        {},
                        {xk::lowerA + i, xk::upperA + i},
                        {{{std::uint16_t(vk::letterA + i)}}},
                        {{{Qt::Key_A + i}}}});
    for (int i = 0; i < 10; ++i)
        rows.push_back({'0' + i,
                        {},
                        {xk::digit0 + i},
                        {{{std::uint16_t(vk::digit0 + i)}}},
                        {{{Qt::Key_0 + i}}}});

    // Without Num Lock the number pad reports its second meaning; it is still the same key.
    constexpr std::array<std::uint32_t, 10> keypadKeysyms{
        xk::kpInsert, xk::kpEnd,   xk::kpDown, xk::kpNext, xk::kpLeft,
        xk::kpBegin,  xk::kpRight, xk::kpHome, xk::kpUp,   xk::kpPrior};
    constexpr std::array<std::uint16_t, 10> keypadVirtualKeys{
        vk::insert, vk::end,   vk::down, vk::next, vk::left,
        vk::clear,  vk::right, vk::home, vk::up,   vk::prior};
    constexpr std::array<int, 10> keypadQtKeys{
        Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Left,
        Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home, Qt::Key_Up,       Qt::Key_PageUp};
    for (int i = 0; i < 10; ++i)
        rows.push_back({numpad0 + i,
                        QStringLiteral("Numpad %1").arg(i),
                        {xk::kp0 + i, keypadKeysyms[i]},
                        {{{std::uint16_t(vk::numpad0 + i)}, {keypadVirtualKeys[i], Scan::plain}}},
                        {{{Qt::Key_0 + i, true}, {keypadQtKeys[i], true}}}});

    for (int i = 0; i < 15; ++i)
        rows.push_back({f1 + i,
                        QStringLiteral("F%1").arg(i + 1),
                        {xk::f1 + i},
                        {{{std::uint16_t(vk::f1 + i)}}},
                        {{{Qt::Key_F1 + i}}}});

    const auto row = [&rows](std::int64_t id, const char* label,
                             std::array<std::uint32_t, 3> keysyms,
                             std::array<WindowsKey, 2> windowsKeys, std::array<QtKey, 2> qtKeys) {
        rows.push_back({id, QString::fromLatin1(label), keysyms, windowsKeys, qtKeys});
    };
    row(space, "", {xk::space}, {{{vk::space}}}, {{{Qt::Key_Space}}});
    // The number pad's Enter is a key of its own, outside the table.
    row(enter, "Enter", {xk::returnKey}, {{{vk::returnKey, Scan::notExtended}}},
        {{{Qt::Key_Return}}});
    row(tab, "Tab", {xk::tab, xk::isoLeftTab}, {{{vk::tab}}}, {{{Qt::Key_Tab}, {Qt::Key_Backtab}}});
    row(backspace, "Backspace", {xk::backSpace}, {{{vk::back}}}, {{{Qt::Key_Backspace}}});
    row(arrowUp, "Arrow Up", {xk::up}, {{{vk::up, Scan::notPlain}}}, {{{Qt::Key_Up}}});
    row(arrowDown, "Arrow Down", {xk::down}, {{{vk::down, Scan::notPlain}}}, {{{Qt::Key_Down}}});
    row(arrowLeft, "Arrow Left", {xk::left}, {{{vk::left, Scan::notPlain}}}, {{{Qt::Key_Left}}});
    row(arrowRight, "Arrow Right", {xk::right}, {{{vk::right, Scan::notPlain}}},
        {{{Qt::Key_Right}}});
    // Windows has no virtual key for it: the key arrives as an application command, which Qt
    // turns into a key event without native information.
    row(mediaRecord, "Media Record", {xk::audioRecord}, {}, {{{Qt::Key_MediaRecord}}});

    // Sided modifiers. Meta_L/R and ISO_Level3_Shift (AltGr) are Alt keys to the system-wide
    // key hook too, so both paths agree on what a key is.
    row(controlLeft, "Control Left", {xk::controlL}, {{{vk::lControl}, {vk::control, Scan::plain}}},
        {});
    row(controlRight, "Control Right", {xk::controlR},
        {{{vk::rControl}, {vk::control, Scan::extended}}}, {});
    row(shiftLeft, "Shift Left", {xk::shiftL},
        {{{vk::lShift}, {vk::shift, Scan::any, scanShiftLeft}}}, {});
    row(shiftRight, "Shift Right", {xk::shiftR},
        {{{vk::rShift}, {vk::shift, Scan::any, scanShiftRight}}}, {});
    row(altLeft, "Alt Left", {xk::altL, xk::metaL}, {{{vk::lMenu}, {vk::menu, Scan::plain}}}, {});
    row(altRight, "Alt Right", {xk::altR, xk::metaR, xk::isoLevel3Shift},
        {{{vk::rMenu}, {vk::menu, Scan::extended}}}, {{{Qt::Key_AltGr}}});
    row(metaLeft, "Meta Left", {xk::superL}, {{{vk::lWin}}}, {{{Qt::Key_Super_L}}});
    row(metaRight, "Meta Right", {xk::superR}, {{{vk::rWin}}}, {{{Qt::Key_Super_R}}});

    // Side-less synonyms: a modifier whose side the event does not tell.
    row(control, "Control", {}, {{{vk::control}}}, {{{Qt::Key_Control}}});
    row(shift, "Shift", {}, {{{vk::shift}}}, {{{Qt::Key_Shift}}});
    row(alt, "Alt", {}, {{{vk::menu}}}, {{{Qt::Key_Alt}}});
    row(meta, "Meta", {}, {}, {{{Qt::Key_Meta}}});
    return rows;
}

const std::vector<KeyRow>& keyTable() {
    static const std::vector<KeyRow> table = buildKeyTable();
    return table;
}

bool matches(const WindowsKey& key, std::uint32_t virtualKey, std::uint32_t scanCode) {
    if (key.virtualKey == 0 || key.virtualKey != virtualKey)
        return false;
    const std::uint32_t code = scanCode & 0xff;
    const bool extended = (scanCode & extendedFlag) != 0;
    if (key.scanCode != 0 && key.scanCode != code)
        return false;
    switch (key.scan) {
    case Scan::any:
        return true;
    case Scan::extended:
        return extended;
    case Scan::plain:
        return !extended && code != 0;
    case Scan::notExtended:
        return !extended;
    case Scan::notPlain:
        return extended || code == 0;
    }
    return false;
}

template <typename Matches> std::optional<LogicalKey> findKey(Matches&& rowMatches) {
    for (const auto& row : keyTable())
        if (rowMatches(row))
            return LogicalKey{row.id};
    return std::nullopt;
}

} // namespace

std::optional<LogicalKey> logicalKeyFromX11Keysym(std::uint32_t keysym) {
    if (keysym == 0)
        return std::nullopt;
    return findKey([keysym](const KeyRow& row) {
        return std::find(row.keysyms.begin(), row.keysyms.end(), keysym) != row.keysyms.end();
    });
}

std::optional<LogicalKey> logicalKeyFromWindowsKey(std::uint32_t virtualKey,
                                                   std::uint32_t scanCode) {
    return findKey([=](const KeyRow& row) {
        return std::any_of(
            row.windowsKeys.begin(), row.windowsKeys.end(),
            [=](const WindowsKey& key) { return matches(key, virtualKey, scanCode); });
    });
}

std::optional<LogicalKey> logicalKeyFromQtKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key == 0)
        return std::nullopt;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    return findKey([=](const KeyRow& row) {
        return std::any_of(row.qtKeys.begin(), row.qtKeys.end(), [=](const QtKey& qtKey) {
            return qtKey.key == key && qtKey.keypad == keypad;
        });
    });
}

QString keyLabel(LogicalKey key) {
    if (key.keyId >= 0 && key.keyId < namedPlane) {
        const auto codePoint = static_cast<char32_t>(key.keyId);
        if (codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return {};
        return QString::fromUcs4(&codePoint, 1);
    }
    for (const auto& row : keyTable())
        if (row.id == key.keyId)
            return row.label;
    return {};
}

#ifdef _WIN32
static_assert(vk::back == VK_BACK && vk::tab == VK_TAB && vk::clear == VK_CLEAR &&
              vk::returnKey == VK_RETURN);
static_assert(vk::shift == VK_SHIFT && vk::control == VK_CONTROL && vk::menu == VK_MENU);
static_assert(vk::space == VK_SPACE && vk::prior == VK_PRIOR && vk::next == VK_NEXT &&
              vk::end == VK_END && vk::home == VK_HOME && vk::insert == VK_INSERT);
static_assert(vk::left == VK_LEFT && vk::up == VK_UP && vk::right == VK_RIGHT &&
              vk::down == VK_DOWN);
static_assert(vk::lWin == VK_LWIN && vk::rWin == VK_RWIN && vk::numpad0 == VK_NUMPAD0 &&
              vk::numpad0 + 9 == VK_NUMPAD9 && vk::f1 == VK_F1 && vk::f1 + 14 == VK_F15);
static_assert(vk::lShift == VK_LSHIFT && vk::rShift == VK_RSHIFT && vk::lControl == VK_LCONTROL &&
              vk::rControl == VK_RCONTROL && vk::lMenu == VK_LMENU && vk::rMenu == VK_RMENU);
#endif

} // namespace senvo
