pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A tile with a switch: a click anywhere on it emits change with the negated value; the switch
// itself only shows the value.
Tile {
    id: switchTile

    property bool value: false

    signal change(bool newValue)

    // One control for screen readers: the tile is the check box, named by its title; the switch
    // inside only draws the value.
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: switchTile.value

    action: function() { switchTile.change(!switchTile.value) }
    trailing: Component {
        Switch {
            id: toggle
            objectName: "switchTileSwitch"
            checked: switchTile.value
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            // Drawn from the theme: the style's own off state is a white track, which the dark
            // theme's cards do not set apart from the knob.
            indicator: Rectangle {
                objectName: "switchTrack"
                implicitWidth: 44
                implicitHeight: 24
                x: toggle.leftPadding
                y: toggle.topPadding + (toggle.availableHeight - height) / 2
                radius: height / 2
                color: toggle.checked ? Theme.primary : Theme.outline
                opacity: switchTile.enabled ? 1 : 0.5

                Rectangle {
                    objectName: "switchKnob"
                    width: 18
                    height: 18
                    radius: 9
                    x: toggle.checked ? parent.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: toggle.checked ? Theme.textOnPrimary : "white"
                    Behavior on x {
                        NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
                    }
                }
            }
            // Clicks on the switch count as clicks on the tile.
            MouseArea {
                anchors.fill: parent
                onClicked: switchTile.activate()
            }
        }
    }
}
