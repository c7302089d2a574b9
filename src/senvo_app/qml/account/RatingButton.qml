pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Larko.Components
import Senvo.App

// One step of the rating: a filled blue microphone on light blue while on, an outlined grey one
// while off.
Tappable {
    id: button

    required property int value
    property bool lit: false

    readonly property color iconColor: lit ? Theme.primary : Theme.secondaryText

    objectName: "ratingButton"
    radius: 8
    implicitWidth: 40
    implicitHeight: 40
    backgroundColor: lit ? Theme.withAlpha(Theme.primary, 0.15) : "transparent"
    tooltip: value + (value === 1 ? " Stern" : " Sterne")
    Accessible.checkable: true
    Accessible.checked: lit

    Shape {
        anchors.centerIn: parent
        width: 24
        height: 24
        antialiasing: true

        ShapePath {
            strokeColor: button.iconColor
            strokeWidth: 2
            fillColor: button.lit ? button.iconColor : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M9 6 A3 3 0 0 1 15 6 L15 11 A3 3 0 0 1 9 11 Z" }
        }
        ShapePath {
            strokeColor: button.iconColor
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: "M5.5 11 A6.5 6.5 0 0 0 18.5 11 M12 17.5 L12 21 M8.5 21 L15.5 21" }
        }
    }
}
