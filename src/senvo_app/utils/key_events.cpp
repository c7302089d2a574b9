#include "utils/key_events.h"

#include <array>
#include <utility>

namespace senvo {

namespace {

using namespace LogicalKeyIds;

constexpr std::array<std::pair<std::int64_t, int>, 17> namedKeys{{
    {sidePlane + 256, 162}, // Control Left
    {sidePlane + 257, 163}, // Control Right
    {sidePlane + 258, 160}, // Shift Left
    {sidePlane + 259, 161}, // Shift Right
    {sidePlane + 260, 164}, // Alt Left
    {sidePlane + 261, 165}, // Alt Right
    {sidePlane + 262, 91},  // Meta Left
    {sidePlane + 263, 92},  // Meta Right
    {32, 32},               // Space
    {namedPlane + 13, 13},  // Enter
    {namedPlane + 8, 8},    // Backspace
    {namedPlane + 9, 9},    // Tab
    {namedPlane + 772, 38}, // Arrow Up
    {namedPlane + 769, 40}, // Arrow Down
    {namedPlane + 770, 37}, // Arrow Left
    {namedPlane + 771, 39}, // Arrow Right
    {mediaRecord, 121},     // Media Record
}};

} // namespace

int windowsKeyCodeFromLogicalKeyId(std::int64_t id) {
    if (id >= 'a' && id <= 'z')
        return static_cast<int>(id - 'a' + 'A');
    if (id >= '0' && id <= '9')
        return static_cast<int>(id);
    if (id >= sidePlane + 560 && id <= sidePlane + 569) // number pad 0 to 9
        return static_cast<int>(id - (sidePlane + 560) + 96);
    if (id >= namedPlane + 2049 && id <= namedPlane + 2063) // F1 to F15
        return static_cast<int>(id - (namedPlane + 2049) + 112);
    for (const auto& [key, code] : namedKeys)
        if (key == id)
            return code;
    return -1;
}

} // namespace senvo
