#pragma once

#include <QObject>
#include <qqmlintegration.h>

// Enumerations of the kit, usable from C++ (`ButtonType::primary`) and QML. QML in Qt 6.4 reaches
// the values of an enum class of a namespace only through the enum's scope:
// `ButtonType.ButtonType.primary`.
namespace larko {

namespace ButtonTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ButtonType)
enum class ButtonType { primary, secondary, outline, destructive };
Q_ENUM_NS(ButtonType)
} // namespace ButtonTypeNs
using ButtonTypeNs::ButtonType;

namespace AlertStyleNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(AlertStyle)
enum class AlertStyle { primary, destructive };
Q_ENUM_NS(AlertStyle)
} // namespace AlertStyleNs
using AlertStyleNs::AlertStyle;

namespace TileControlAffinityNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(TileControlAffinity)
enum class TileControlAffinity { leading, trailing };
Q_ENUM_NS(TileControlAffinity)
} // namespace TileControlAffinityNs
using TileControlAffinityNs::TileControlAffinity;

namespace ConfirmActionTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(ConfirmActionType)
enum class ConfirmActionType { primary, destructive };
Q_ENUM_NS(ConfirmActionType)
} // namespace ConfirmActionTypeNs
using ConfirmActionTypeNs::ConfirmActionType;

namespace SelectTypeNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(SelectType)
// direct: a tap closes with the item; confirm: a tap selects, the OK bar closes.
enum class SelectType { direct, confirm };
Q_ENUM_NS(SelectType)
} // namespace SelectTypeNs
using SelectTypeNs::SelectType;

} // namespace larko
