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
            objectName: "switchTileSwitch"
            checked: switchTile.value
            focusPolicy: Qt.NoFocus
            Accessible.ignored: true
            // Clicks on the switch count as clicks on the tile.
            MouseArea {
                anchors.fill: parent
                onClicked: switchTile.activate()
            }
        }
    }
}
