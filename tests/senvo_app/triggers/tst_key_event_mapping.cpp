// The window's key events as logical keys on each platform, and the key labels. The native
// constants are the ones of the platforms' headers: X keysyms from X11/keysym.h, Windows
// virtual keys and set-1 scan codes (extended keys with 0x100) written out as Windows reports
// them for a physical keyboard.
#include "utils/key_event_mapping.h"
#include "utils/key_events.h"

#include <QTest>

// After Qt: Xlib's headers define macros that break Qt headers included later.
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <optional>

using senvo::LogicalKey;
using namespace senvo::LogicalKeyIds;

namespace {

// Stands for an empty result, so that a single id column can hold both "this key" and "no key".
constexpr qint64 noKey = -1;

// Flattens the optional result into the form the id columns use.
qint64 idOf(std::optional<LogicalKey> key) {
    return key ? key->keyId : noKey;
}

// Set-1 scan codes of the letters, digits and F keys of a PC keyboard.
quint32 letterScanCode(char letter) {
    // Along a row of the keyboard the scan codes rise by one, so a row and its first code are
    // enough. For 's' that is row 1, position 1: 0x1e + 1 = 0x1f.
    static const QByteArray rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const quint32 firsts[] = {0x10, 0x1e, 0x2c};
    for (int r = 0; r < 3; ++r)
        if (const auto i = rows[r].indexOf(letter); i >= 0)
            return firsts[r] + quint32(i);
    // Reached for a character outside the three rows. The callers pass a to z, and those are all
    // listed.
    return 0;
}
// The digits lie in keyboard order, with 0 after 9: 1 is 0x02, 9 is 0x0a and 0 is 0x0b.
quint32 digitScanCode(int digit) {
    return digit == 0 ? 0x0b : 0x01 + quint32(digit);
}
// The F keys lie in three separate blocks: F1 to F10 are 0x3b to 0x44, F11 and F12 are 0x57 and
// 0x58, and F13 to F15 are 0x64 to 0x66.
quint32 functionKeyScanCode(int n) {
    return n <= 10 ? 0x3a + quint32(n) : n <= 12 ? 0x4c + quint32(n) : 0x57 + quint32(n);
}
// Number pad 0 to 9: scan codes and the virtual keys it sends without Num Lock.
constexpr quint32 keypadScanCodes[] = {0x52, 0x4f, 0x50, 0x51, 0x4b, 0x4c, 0x4d, 0x47, 0x48, 0x49};
// Both tables are indexed by the digit on the key and must keep the same order. Entry 5, for
// example, pairs VK_CLEAR with scan code 0x4c.
constexpr quint32 keypadNavigationKeys[] = {0x2d /* VK_INSERT */, 0x23 /* VK_END */,
                                            0x28 /* VK_DOWN */,   0x22 /* VK_NEXT */,
                                            0x25 /* VK_LEFT */,   0x0c /* VK_CLEAR */,
                                            0x27 /* VK_RIGHT */,  0x24 /* VK_HOME */,
                                            0x26 /* VK_UP */,     0x21 /* VK_PRIOR */};

} // namespace

// Holds one table for each source of key events, X11 keysyms, Windows keys and Qt keys, all
// leading to the same logical ids, and one for the labels of those ids. A further test takes the
// code the system-wide hook uses for a key back through the Windows mapping, which ties the two
// directions together.
class KeyEventMappingTest : public QObject {
    Q_OBJECT

private slots:
    void x11Keysyms_data() {
        QTest::addColumn<quint32>("keysym");
        QTest::addColumn<qint64>("id");
        // Upper and lower case have different keysyms but must give one id, that of the lower-case
        // letter: XK_k and XK_K both give 107. Otherwise a hotkey would stop matching while Shift
        // or Caps Lock is on.
        for (int i = 0; i < 26; ++i) {
            QTest::addRow("%c", 'a' + i) << quint32(XK_a + i) << qint64(97 + i);
            QTest::addRow("%c with Shift or Caps Lock", 'A' + i)
                << quint32(XK_A + i) << qint64(97 + i);
        }
        for (int i = 0; i < 10; ++i)
            QTest::addRow("digit %d", i) << quint32(XK_0 + i) << qint64(48 + i);
        // Ordered by the digit on the key, 0 to 9, so that the index gives the expected id. The 5
        // is XK_KP_Begin.
        const quint32 keypadWithoutNumLock[] = {XK_KP_Insert, XK_KP_End,   XK_KP_Down,  XK_KP_Next,
                                                XK_KP_Left,   XK_KP_Begin, XK_KP_Right, XK_KP_Home,
                                                XK_KP_Up,     XK_KP_Prior};
        // Num Lock changes the keysym but not the key, so both forms lead to the same number pad
        // id.
        for (int i = 0; i < 10; ++i) {
            QTest::addRow("KP_%d", i) << quint32(XK_KP_0 + i) << qint64(numpad0 + i);
            QTest::addRow("KP_%d without Num Lock", i)
                << keypadWithoutNumLock[i] << qint64(numpad0 + i);
        }
        // The keysyms and the ids both run on without gaps, so one offset serves for both, up to
        // F15.
        for (int i = 0; i < 15; ++i)
            QTest::addRow("F%d", i + 1) << quint32(XK_F1 + i) << qint64(f1 + i);
        QTest::newRow("Control_L") << quint32(XK_Control_L) << qint64(controlLeft);
        QTest::newRow("Control_R") << quint32(XK_Control_R) << qint64(controlRight);
        QTest::newRow("Shift_L") << quint32(XK_Shift_L) << qint64(shiftLeft);
        QTest::newRow("Shift_R") << quint32(XK_Shift_R) << qint64(shiftRight);
        QTest::newRow("Alt_L") << quint32(XK_Alt_L) << qint64(altLeft);
        QTest::newRow("Alt_R") << quint32(XK_Alt_R) << qint64(altRight);
        // Layouts with AltGr report the right Alt key under this keysym, so it has to come out as
        // the same key.
        QTest::newRow("AltGr") << quint32(XK_ISO_Level3_Shift) << qint64(altRight);
        QTest::newRow("Meta_L is Alt to the key hook") << quint32(XK_Meta_L) << qint64(altLeft);
        QTest::newRow("Super_L") << quint32(XK_Super_L) << qint64(metaLeft);
        QTest::newRow("Super_R") << quint32(XK_Super_R) << qint64(metaRight);
        QTest::newRow("space") << quint32(XK_space) << qint64(32);
        QTest::newRow("Return") << quint32(XK_Return) << qint64(enter);
        QTest::newRow("Tab") << quint32(XK_Tab) << qint64(tab);
        // X reports Tab with Shift as a keysym of its own; without this row's mapping Shift would
        // turn Tab into an unknown key.
        QTest::newRow("Tab with Shift") << quint32(XK_ISO_Left_Tab) << qint64(tab);
        QTest::newRow("BackSpace") << quint32(XK_BackSpace) << qint64(backspace);
        QTest::newRow("Up") << quint32(XK_Up) << qint64(arrowUp);
        QTest::newRow("Down") << quint32(XK_Down) << qint64(arrowDown);
        QTest::newRow("Left") << quint32(XK_Left) << qint64(arrowLeft);
        QTest::newRow("Right") << quint32(XK_Right) << qint64(arrowRight);
        QTest::newRow("AudioRecord") << quint32(XF86XK_AudioRecord) << qint64(mediaRecord);

        const qint64 none = noKey;
        // The number pad's digits have ids, but its Enter and Delete do not, and Enter must not be
        // taken for the main one.
        QTest::newRow("KP_Enter is not Enter") << quint32(XK_KP_Enter) << none;
        QTest::newRow("KP_Delete") << quint32(XK_KP_Delete) << none;
        QTest::newRow("Escape") << quint32(XK_Escape) << none;
        QTest::newRow("Num_Lock") << quint32(XK_Num_Lock) << none;
        QTest::newRow("comma") << quint32(XK_comma) << none;
        // A letter outside a to z gives no key, even though keyLabel can name the id 228.
        QTest::newRow("adiaeresis") << quint32(XK_adiaeresis) << none;
        // One past the last supported F key, which marks the end of the range.
        QTest::newRow("F16") << quint32(XK_F16) << none;
        QTest::newRow("Home") << quint32(XK_Home) << none;
        QTest::newRow("NoSymbol") << 0u << none;
    }
    void x11Keysyms() {
        QFETCH(quint32, keysym);
        QFETCH(qint64, id);
        QCOMPARE(idOf(senvo::logicalKeyFromX11Keysym(keysym)), id);
    }

    // Each row is a pair, because the virtual key alone often leaves open which physical key was
    // meant. The scan code, with 0x100 added for extended keys, settles the side of a modifier and
    // tells the number pad from the navigation keys.
    void windowsKeys_data() {
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<qint64>("id");
        // The virtual keys of letters are the upper-case ASCII codes, while the ids are the
        // lower-case ones: 0x4b for K becomes 107.
        for (int i = 0; i < 26; ++i)
            QTest::addRow("%c", 'A' + i)
                << quint32('A' + i) << letterScanCode(char('a' + i)) << qint64(97 + i);
        for (int i = 0; i < 10; ++i)
            QTest::addRow("digit %d", i) << quint32('0' + i) << digitScanCode(i) << qint64(48 + i);
        // With Num Lock the virtual key already names the digit. Without it the key sends a
        // navigation key, and only the scan code without 0x100 shows that it comes from the number
        // pad.
        for (int i = 0; i < 10; ++i) {
            QTest::addRow("VK_NUMPAD%d", i)
                << quint32(0x60 + i) << keypadScanCodes[i] << qint64(numpad0 + i);
            QTest::addRow("number pad %d without Num Lock", i)
                << keypadNavigationKeys[i] << keypadScanCodes[i] << qint64(numpad0 + i);
        }
        for (int i = 0; i < 15; ++i)
            QTest::addRow("F%d", i + 1)
                << quint32(0x70 + i) << functionKeyScanCode(i + 1) << qint64(f1 + i);
        // VK_CONTROL 0x11, VK_SHIFT 0x10, VK_MENU 0x12 as the window's key messages carry them.
        QTest::newRow("left Control") << 0x11u << 0x1du << qint64(controlLeft);
        // Both Control keys share the scan code 0x1d; the right one differs by the extended mark,
        // giving 0x11d.
        QTest::newRow("right Control") << 0x11u << 0x11du << qint64(controlRight);
        QTest::newRow("left Shift") << 0x10u << 0x2au << qint64(shiftLeft);
        // The Shift keys differ by the scan code itself, 0x2a and 0x36, and not by the extended
        // mark.
        QTest::newRow("right Shift") << 0x10u << 0x36u << qint64(shiftRight);
        // 0x12a is the left Shift's 0x2a with the extended mark. It must still be read as the left
        // Shift, so the mark cannot be taken as a sign of the right side here.
        QTest::newRow("left Shift released around the number pad")
            << 0x10u << 0x12au << qint64(shiftLeft);
        QTest::newRow("left Alt") << 0x12u << 0x38u << qint64(altLeft);
        QTest::newRow("right Alt") << 0x12u << 0x138u << qint64(altRight);
        // These virtual keys name the side themselves, and the scan codes agree with them.
        QTest::newRow("VK_LSHIFT") << 0xa0u << 0x2au << qint64(shiftLeft);
        QTest::newRow("VK_RSHIFT") << 0xa1u << 0x36u << qint64(shiftRight);
        QTest::newRow("VK_LCONTROL") << 0xa2u << 0x1du << qint64(controlLeft);
        QTest::newRow("VK_RCONTROL") << 0xa3u << 0x11du << qint64(controlRight);
        QTest::newRow("VK_LMENU") << 0xa4u << 0x38u << qint64(altLeft);
        QTest::newRow("VK_RMENU") << 0xa5u << 0x138u << qint64(altRight);
        QTest::newRow("VK_LWIN") << 0x5bu << 0x15bu << qint64(metaLeft);
        QTest::newRow("VK_RWIN") << 0x5cu << 0x15cu << qint64(metaRight);
        QTest::newRow("VK_SPACE") << 0x20u << 0x39u << qint64(32);
        QTest::newRow("VK_RETURN") << 0x0du << 0x1cu << qint64(enter);
        QTest::newRow("VK_TAB") << 0x09u << 0x0fu << qint64(tab);
        QTest::newRow("VK_BACK") << 0x08u << 0x0eu << qint64(backspace);
        // The same virtual key 0x26 with scan code 0x48 is the 8 of the number pad. The 0x148
        // makes it the arrow key.
        QTest::newRow("VK_UP") << 0x26u << 0x148u << qint64(arrowUp);
        QTest::newRow("VK_DOWN") << 0x28u << 0x150u << qint64(arrowDown);
        QTest::newRow("VK_LEFT") << 0x25u << 0x14bu << qint64(arrowLeft);
        QTest::newRow("VK_RIGHT") << 0x27u << 0x14du << qint64(arrowRight);
        // Injected keys may carry no scan code: the virtual key alone decides, and a modifier
        // whose side is unknown is its side-less synonym.
        QTest::newRow("VK_UP without scan code") << 0x26u << 0u << qint64(arrowUp);
        // Without a scan code, Return is taken for the main Enter; the number pad's Enter is
        // recognised by 0x11c alone.
        QTest::newRow("VK_RETURN without scan code") << 0x0du << 0u << qint64(enter);
        QTest::newRow("VK_CONTROL without scan code") << 0x11u << 0u << qint64(control);
        QTest::newRow("VK_SHIFT without scan code") << 0x10u << 0u << qint64(shift);
        QTest::newRow("VK_MENU without scan code") << 0x12u << 0u << qint64(alt);

        const qint64 none = noKey;
        // The same virtual key as Return, told apart by the extended mark, and without an id of
        // its own.
        QTest::newRow("number-pad Enter") << 0x0du << 0x11cu << none;
        // The extended mark makes this the separate Insert key, which has no id. The same virtual
        // key with 0x52 is the number pad's 0.
        QTest::newRow("Insert key") << 0x2du << 0x152u << none;
        QTest::newRow("Home key") << 0x24u << 0x147u << none;
        // VK_CLEAR counts as the number pad's 5 only together with scan code 0x4c, so by itself it
        // gives no key.
        QTest::newRow("VK_CLEAR without scan code") << 0x0cu << 0u << none;
        QTest::newRow("VK_ESCAPE") << 0x1bu << 0x01u << none;
        // The first virtual key after the supported F keys, which end with 0x7e for F15.
        QTest::newRow("VK_F16") << 0x7fu << 0x67u << none;
        QTest::newRow("VK_OEM_COMMA") << 0xbcu << 0x33u << none;
        QTest::newRow("VK_PACKET") << 0xe7u << 0u << none;
        QTest::newRow("no key") << 0u << 0u << none;
    }
    void windowsKeys() {
        QFETCH(quint32, virtualKey);
        QFETCH(quint32, scanCode);
        QFETCH(qint64, id);
        QCOMPARE(idOf(senvo::logicalKeyFromWindowsKey(virtualKey, scanCode)), id);
    }

    // The window and the system-wide hook must agree: the code the hook watches for a key of
    // the table is read back as that key (Media Record has no code of its own there).
    void windowsKeysAgreeWithTheHookTable() {
        // These are the 16 named keys; the loops add 26 letters, 20 digits from both digit blocks
        // and 15 F keys, which makes the 77 checked below.
        QList<qint64> ids{space,     enter,      tab,         backspace,    arrowUp,   arrowDown,
                          arrowLeft, arrowRight, controlLeft, controlRight, shiftLeft, shiftRight,
                          altLeft,   altRight,   metaLeft,    metaRight};
        for (int i = 0; i < 26; ++i)
            ids << 'a' + i;
        for (int i = 0; i < 10; ++i)
            ids << '0' + i << qint64(numpad0 + i);
        for (int i = 0; i < 15; ++i)
            ids << qint64(f1 + i);
        // Guards the list itself, so that a key dropped from it by accident does not pass
        // unnoticed.
        QCOMPARE(ids.size(), 77);
        for (const qint64 id : ids) {
            // Read back with scan code 0, so the code must name the key without help. For Control
            // Left it has to be a code with a side such as 0xa2, because 0x11 without a scan code
            // gives the side-less Control.
            const int code = senvo::windowsKeyCodeFromLogicalKeyId(id);
            QCOMPARE(idOf(senvo::logicalKeyFromWindowsKey(quint32(code), 0)), id);
        }
    }

    // The modifiers are part of the input because Qt uses the same key value for a digit of the
    // main row and of the number pad; only KeypadModifier separates them.
    void qtKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<qint64>("id");
        const Qt::KeyboardModifiers plain = Qt::NoModifier, keypad = Qt::KeypadModifier;
        // Qt's key value for these modifiers carries no side, so the side-less id is the most that
        // can be told.
        QTest::newRow("Control") << int(Qt::Key_Control) << plain << qint64(control);
        QTest::newRow("Shift") << int(Qt::Key_Shift) << plain << qint64(shift);
        QTest::newRow("Alt") << int(Qt::Key_Alt) << plain << qint64(alt);
        QTest::newRow("Meta") << int(Qt::Key_Meta) << plain << qint64(meta);
        // A modifier held at the same time does not change which key this is.
        QTest::newRow("Control with Shift held")
            << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ShiftModifier) << qint64(control);
        // Super and AltGr have Qt values that name the key exactly, so here an id with a side is
        // possible.
        QTest::newRow("Super_L") << int(Qt::Key_Super_L) << plain << qint64(metaLeft);
        QTest::newRow("Super_R") << int(Qt::Key_Super_R) << plain << qint64(metaRight);
        QTest::newRow("AltGr") << int(Qt::Key_AltGr) << plain << qint64(altRight);
        for (int i = 0; i < 26; ++i)
            QTest::addRow("%c", 'A' + i)
                << Qt::Key_A + i << Qt::KeyboardModifiers(Qt::ShiftModifier) << qint64(97 + i);
        // Ordered by the digit on the key like the keypad tables above, with Key_Clear for the 5.
        const int keypadNavigation[] = {
            Qt::Key_Insert, Qt::Key_End,   Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Left,
            Qt::Key_Clear,  Qt::Key_Right, Qt::Key_Home, Qt::Key_Up,       Qt::Key_PageUp};
        for (int i = 0; i < 10; ++i) {
            // The next row has the same key value: Key_7 gives 55 here, and numpad0 + 7 once
            // KeypadModifier is set.
            QTest::addRow("%d", i) << Qt::Key_0 + i << plain << qint64(48 + i);
            QTest::addRow("number pad %d", i) << Qt::Key_0 + i << keypad << qint64(numpad0 + i);
            // The navigation keys count as digits only with KeypadModifier; compare the plain
            // Insert key further down, which gives none.
            QTest::addRow("number pad %d without Num Lock", i)
                << keypadNavigation[i] << keypad << qint64(numpad0 + i);
        }
        for (int i = 0; i < 15; ++i)
            QTest::addRow("F%d", i + 1) << Qt::Key_F1 + i << plain << qint64(f1 + i);
        QTest::newRow("Space") << int(Qt::Key_Space) << plain << qint64(32);
        QTest::newRow("Return") << int(Qt::Key_Return) << plain << qint64(enter);
        QTest::newRow("Tab") << int(Qt::Key_Tab) << plain << qint64(tab);
        // Qt turns Tab with Shift into a key value of its own, which must lead back to Tab.
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << qint64(tab);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << plain << qint64(backspace);
        QTest::newRow("Up") << int(Qt::Key_Up) << plain << qint64(arrowUp);
        QTest::newRow("Down") << int(Qt::Key_Down) << plain << qint64(arrowDown);
        QTest::newRow("Left") << int(Qt::Key_Left) << plain << qint64(arrowLeft);
        QTest::newRow("Right") << int(Qt::Key_Right) << plain << qint64(arrowRight);
        QTest::newRow("MediaRecord") << int(Qt::Key_MediaRecord) << plain << qint64(mediaRecord);

        const qint64 none = noKey;
        // Qt keeps Key_Enter for the number pad and Key_Return for the main key, so this one gives
        // no key, as on the other platforms.
        QTest::newRow("number-pad Enter") << int(Qt::Key_Enter) << keypad << none;
        QTest::newRow("Insert key") << int(Qt::Key_Insert) << plain << none;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << plain << none;
        // Qt reports the character typed, so a shifted digit can arrive as a punctuation mark.
        // That is not mapped back to the digit.
        QTest::newRow("exclamation mark") << int(Qt::Key_Exclam) << plain << none;
        QTest::newRow("Adiaeresis") << int(Qt::Key_Adiaeresis) << plain << none;
        QTest::newRow("F16") << int(Qt::Key_F16) << plain << none;
        QTest::newRow("unknown") << int(Qt::Key_unknown) << plain << none;
        QTest::newRow("no key") << 0 << plain << none;
    }
    void qtKeys() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(qint64, id);
        QCOMPARE(idOf(senvo::logicalKeyFromQtKey(key, modifiers)), id);
    }

    // Covers the ids with a label first and then those that must give an empty text.
    void labels_data() {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("label");
        // The label is the character of the id as it stands, in lower case; the upper case seen in
        // the hotkey text is not made here.
        QTest::newRow("a") << 97LL << QStringLiteral("a");
        QTest::newRow("0") << 48LL << QStringLiteral("0");
        QTest::newRow("space") << 32LL << QStringLiteral(" ");
        QTest::newRow("ä") << 228LL << QStringLiteral("ä");
        // A character above 0xffff takes two QChars, so the label must be built from the whole
        // code point and not cut to 16 bits.
        QTest::newRow("outside the basic plane")
            << 0x1f600LL << QString::fromUcs4(U"\U0001F600", 1);
        QTest::newRow("Enter") << qint64(enter) << QStringLiteral("Enter");
        QTest::newRow("Tab") << qint64(tab) << QStringLiteral("Tab");
        QTest::newRow("Backspace") << qint64(backspace) << QStringLiteral("Backspace");
        QTest::newRow("Arrow Up") << qint64(arrowUp) << QStringLiteral("Arrow Up");
        QTest::newRow("Arrow Down") << qint64(arrowDown) << QStringLiteral("Arrow Down");
        QTest::newRow("Arrow Left") << qint64(arrowLeft) << QStringLiteral("Arrow Left");
        QTest::newRow("Arrow Right") << qint64(arrowRight) << QStringLiteral("Arrow Right");
        QTest::newRow("F1") << qint64(f1) << QStringLiteral("F1");
        // The last F key with a label: f1 + 14 is F15, and f1 + 15 below has none.
        QTest::newRow("F15") << qint64(f1 + 14) << QStringLiteral("F15");
        QTest::newRow("Numpad 0") << qint64(numpad0) << QStringLiteral("Numpad 0");
        QTest::newRow("Numpad 9") << qint64(numpad0 + 9) << QStringLiteral("Numpad 9");
        QTest::newRow("Media Record") << qint64(mediaRecord) << QStringLiteral("Media Record");
        QTest::newRow("Control Left") << qint64(controlLeft) << QStringLiteral("Control Left");
        QTest::newRow("Control Right") << qint64(controlRight) << QStringLiteral("Control Right");
        QTest::newRow("Shift Left") << qint64(shiftLeft) << QStringLiteral("Shift Left");
        QTest::newRow("Shift Right") << qint64(shiftRight) << QStringLiteral("Shift Right");
        QTest::newRow("Alt Left") << qint64(altLeft) << QStringLiteral("Alt Left");
        QTest::newRow("Alt Right") << qint64(altRight) << QStringLiteral("Alt Right");
        QTest::newRow("Meta Left") << qint64(metaLeft) << QStringLiteral("Meta Left");
        QTest::newRow("Meta Right") << qint64(metaRight) << QStringLiteral("Meta Right");
        // A side-less modifier has the bare name, without Left or Right.
        QTest::newRow("Control") << qint64(control) << QStringLiteral("Control");
        QTest::newRow("Shift") << qint64(shift) << QStringLiteral("Shift");
        QTest::newRow("Alt") << qint64(alt) << QStringLiteral("Alt");
        QTest::newRow("Meta") << qint64(meta) << QStringLiteral("Meta");

        // From here on the ids have no label. The answer is an empty text and not an error, so
        // callers can leave such a key out.
        QTest::newRow("F16") << qint64(f1 + 15) << QStringLiteral("");
        QTest::newRow("Escape") << qint64(namedPlane + 27) << QStringLiteral("");
        QTest::newRow("unknown side-specific key") << qint64(sidePlane + 1) << QStringLiteral("");
        // The last code point is 0x10ffff, so this is the first id too large to be a character.
        QTest::newRow("beyond the code points") << 0x110000LL << QStringLiteral("");
        // Within the range of code points, but half of a pair and so no character that could be
        // shown.
        QTest::newRow("a lone surrogate") << 0xd800LL << QStringLiteral("");
        // Ids are signed, so a negative one must be caught before it is taken for a code point.
        QTest::newRow("negative") << -1LL << QStringLiteral("");
    }
    void labels() {
        QFETCH(qint64, id);
        QFETCH(QString, label);
        QCOMPARE(senvo::keyLabel(LogicalKey{id}), label);
    }
};

QTEST_GUILESS_MAIN(KeyEventMappingTest)
#include "tst_key_event_mapping.moc"
