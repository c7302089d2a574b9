pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components

// A white mark on a coloured circle: the training status of a recording, shown, not clickable.
Item {
    id: mark

    property string icon
    property color circleColor
    property string tooltip: ""
    // Read out where there is no tooltip.
    property string accessibleName: tooltip

    implicitWidth: 28
    implicitHeight: 28
    activeFocusOnTab: tooltip.length > 0

    Accessible.role: Accessible.Indicator
    Accessible.name: mark.accessibleName

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: mark.circleColor
        border.width: mark.activeFocus ? 2 : 0
        border.color: Theme.withAlpha(Theme.overlayGrey, 0.8)
    }
    LarkoIcon {
        anchors.centerIn: parent
        name: mark.icon
        size: 18
        color: "white"
    }

    HoverHandler { id: hover }
    ToolTip.text: mark.tooltip
    ToolTip.visible: mark.tooltip.length > 0 && (hover.hovered || mark.activeFocus)
    ToolTip.delay: 250
}
