#pragma once

#include <QObject>
#include <qqmlintegration.h>

namespace larko {

// Light or dark: of the system, of a theme, of the window frame.
namespace BrightnessNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(Brightness)
enum class Brightness { light, dark };
Q_ENUM_NS(Brightness)
} // namespace BrightnessNs

using BrightnessNs::Brightness;

} // namespace larko
