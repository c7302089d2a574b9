pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A hotkey as text in a rounded box: blue while it is being recorded, grey otherwise.
Rectangle {
    id: box

    property string text
    property bool highlighted: false

    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 16
    radius: 8
    color: highlighted ? Theme.withAlpha(Theme.primary, 0.1) : (Theme.isDark ? "#27272A" : "#F4F4F5")
    border.width: 1
    border.color: highlighted ? Theme.primary : (Theme.isDark ? "#52525B" : "#D4D4D8")

    Label {
        id: label
        objectName: "hotkeyModalText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, box.width - 32)
        text: box.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: box.highlighted ? Theme.primary : (Theme.isDark ? "#A1A1AA" : "#52525B")
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
}
