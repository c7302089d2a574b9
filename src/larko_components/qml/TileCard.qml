pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A tile with a trailing text, on a card.
Tile {
    id: tileCard

    property string trailingText: ""

    topRadius: Theme.cardRadius
    bottomRadius: Theme.cardRadius
    trailing: Component {
        // At most 60 % of the tile, elided in the middle: a long value (a session id) leaves the
        // title its room.
        Item {
            implicitWidth: Math.min(label.implicitWidth, tileCard.width * 0.6)
            implicitHeight: label.implicitHeight
            Label {
                id: label
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideMiddle
                text: tileCard.trailingText
                // Often a value from outside (a user's name): never read as markup.
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 14
            }
        }
    }
}
