#pragma once

#include <cstdint>

namespace senvo {

// Logical-key ids: the character plane (below 2^32), named keys (2^32 + n) and side-specific
// keys (2^33 + n).
namespace LogicalKeyIds {
inline constexpr std::int64_t namedPlane = 4294967296LL;
inline constexpr std::int64_t sidePlane = 8589934592LL;
inline constexpr std::int64_t mediaRecord = 4294970672LL;
inline constexpr std::int64_t metaRight = 8589934855LL;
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
