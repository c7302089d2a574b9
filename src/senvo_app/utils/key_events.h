#pragma once

#include <cstdint>

namespace senvo {

// Logical-key ids: the character plane (below 2^32), named keys (2^32 + n) and side-specific
// keys (2^33 + n).
namespace LogicalKeyIds {
inline constexpr std::int64_t namedPlane = 4294967296LL;
inline constexpr std::int64_t sidePlane = 8589934592LL;

inline constexpr std::int64_t space = 32;
inline constexpr std::int64_t backspace = namedPlane + 8;
inline constexpr std::int64_t tab = namedPlane + 9;
inline constexpr std::int64_t enter = namedPlane + 13;
inline constexpr std::int64_t arrowDown = namedPlane + 769;
inline constexpr std::int64_t arrowLeft = namedPlane + 770;
inline constexpr std::int64_t arrowRight = namedPlane + 771;
inline constexpr std::int64_t arrowUp = namedPlane + 772;
inline constexpr std::int64_t f1 = namedPlane + 2049; // F1 to F15 follow one another
inline constexpr std::int64_t mediaRecord = 4294970672LL;

inline constexpr std::int64_t controlLeft = sidePlane + 256;
inline constexpr std::int64_t controlRight = sidePlane + 257;
inline constexpr std::int64_t shiftLeft = sidePlane + 258;
inline constexpr std::int64_t shiftRight = sidePlane + 259;
inline constexpr std::int64_t altLeft = sidePlane + 260;
inline constexpr std::int64_t altRight = sidePlane + 261;
inline constexpr std::int64_t metaLeft = sidePlane + 262;
inline constexpr std::int64_t metaRight = sidePlane + 263;
inline constexpr std::int64_t numpad0 = sidePlane + 560; // Numpad 0 to 9 follow one another
// Side-less synonyms: for hotkeys that accept either side, and for a key event whose side is
// unknown.
inline constexpr std::int64_t control = sidePlane + 496;
inline constexpr std::int64_t shift = sidePlane + 498;
inline constexpr std::int64_t alt = sidePlane + 500;
inline constexpr std::int64_t meta = sidePlane + 502;
} // namespace LogicalKeyIds

// The Windows virtual-key code of a logical key, or -1 for a key outside the table. The media
// record key shares 121 with F10.
int windowsKeyCodeFromLogicalKeyId(std::int64_t id);

// The code the running platform's key hook speaks. The X11 hook translates keysyms into the
// same virtual-key codes, so one table serves every platform.
inline int nativeKeyCodeFromLogicalKeyId(std::int64_t id) {
    return windowsKeyCodeFromLogicalKeyId(id);
}

} // namespace senvo
