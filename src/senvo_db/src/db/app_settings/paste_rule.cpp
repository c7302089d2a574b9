/*
 * Maps paste profiles to their stored names and back by position in one table, which must keep the
 * enum's order: "typing" at index 2 is PasteProfile::typing.
 */
#include "paste_rule.h"

#include <array>

namespace senvo {

namespace {
constexpr std::array profileNames{"standard", "terminal", "typing"};
}

QString name(PasteProfile profile) {
    return QString::fromLatin1(profileNames.at(static_cast<std::size_t>(profile)));
}

std::optional<PasteProfile> pasteProfileNamed(const QString& name) {
    for (std::size_t i = 0; i < profileNames.size(); ++i)
        if (name == QLatin1String(profileNames[i]))
            return static_cast<PasteProfile>(i);
    return std::nullopt;
}

} // namespace senvo
