pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components

// A clickable of the header: 32 high, rounded, its tooltip below it (the header is at the
// window's top edge, where a tooltip above would be pushed over the button). Grey at 0.7
// opacity with an action, opaque without.
SimpleTappable {
    id: tappable

    property bool dark: Theme.isDark
    readonly property color foreground: dark ? "white" : "black"

    height: 32
    implicitWidth: 32
    implicitHeight: 32
    radius: 8
    // Light grey #E5E5EA, dark grey #3A3A3C.
    backgroundColor: dark ? Qt.rgba(58 / 255, 58 / 255, 60 / 255, hasAction ? 0.7 : 1.0)
                          : Qt.rgba(229 / 255, 229 / 255, 234 / 255, hasAction ? 0.7 : 1.0)

    ToolTip.visible: false
    ToolTip {
        id: below
        objectName: "headerTooltip"
        parent: tappable
        text: tappable.tooltip
        visible: tappable.tooltip.length > 0 && tappable.hovered
        delay: 250
        x: (tappable.width - width) / 2
        y: tappable.height + 4
    }
}
