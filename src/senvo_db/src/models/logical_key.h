#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace senvo {

// A key by its 64-bit logical-key id (character, named and side-specific planes). Hotkeys are
// ordered lists of them; the settings store them as a JSON array of ids.
struct LogicalKey {
    std::int64_t keyId = 0;

    static constexpr std::int64_t metaRightId = 8589934855; // 0x200000107

    bool operator==(const LogicalKey&) const = default;
    QString toString() const { return QStringLiteral("LogicalKey#%1").arg(keyId); }
};

} // namespace senvo

template <> struct std::hash<senvo::LogicalKey> {
    std::size_t operator()(const senvo::LogicalKey& k) const noexcept {
        return std::hash<std::int64_t>{}(k.keyId);
    }
};
