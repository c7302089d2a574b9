pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A compact chip: icon and text, the text underlined while hovered.
Tappable {
    id: chip

    property string icon: ""
    property string text
    property color chipColor: Theme.withAlpha("#9E9E9E", 0.5)
    property color chipBorderColor: "transparent"

    Accessible.name: tooltip.length > 0 ? tooltip : text

    radius: 8
    backgroundColor: chipColor
    borderColor: chipBorderColor
    borderWidth: chipBorderColor.a > 0 ? 1 : 0
    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        LarkoIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.icon
            size: 16
            color: Theme.text
        }
        Label {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            color: Theme.text
            font.pixelSize: 14
            font.underline: chip.hovered
        }
    }
}
