import QtQuick
import QtQuick.Controls
import Larko.Components

// A tile with a switch: a click anywhere on it calls onChange with the negated value; the switch
// itself only shows the value.
Tile {
    id: switchTile

    property bool value: false
    // Called with the new value.
    property var onChange: null

    action: typeof onChange === "function" ? function() { switchTile.onChange(!switchTile.value) } : null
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
