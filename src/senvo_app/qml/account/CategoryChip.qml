pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// A feedback category to pick: the current one tinted blue with a double blue border and
// semi-bold text, the others plain.
Tappable {
    id: chip

    property string text
    property bool selected: false

    objectName: "feedbackCategoryChip"
    radius: 8
    backgroundColor: selected ? Theme.withAlpha(Theme.primary, 0.15) : Theme.withAlpha("#9E9E9E", 0.2)
    borderColor: selected ? Theme.primary : Theme.divider
    borderWidth: selected ? 2 : 1
    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 14
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: selected

    Label {
        id: label
        anchors.centerIn: parent
        text: chip.text
        color: chip.selected ? Theme.primary : Theme.text
        font.pixelSize: 14
        font.weight: chip.selected ? Font.DemiBold : Font.Normal
    }
}
