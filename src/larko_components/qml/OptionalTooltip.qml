pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// The child alone without a text; with one, a tooltip after the pointer rests 250 ms on it.
Item {
    id: optionalTooltip

    property string text: ""
    default property alias content: holder.data

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Item {
        id: holder
        anchors.fill: parent
    }

    HoverHandler {
        id: hover
        enabled: optionalTooltip.text.length > 0
    }

    ToolTip.text: optionalTooltip.text
    ToolTip.visible: optionalTooltip.text.length > 0 && hover.hovered
    ToolTip.delay: 250
}
