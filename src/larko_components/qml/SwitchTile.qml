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

    action: function() { switchTile.change(!switchTile.value) }
    trailing: Component {
        Switch {
            objectName: "switchTileSwitch"
            checked: switchTile.value
            focusPolicy: Qt.NoFocus
            // Clicks on the switch count as clicks on the tile.
            MouseArea {
                anchors.fill: parent
                onClicked: switchTile.activate()
            }
        }
    }
}
