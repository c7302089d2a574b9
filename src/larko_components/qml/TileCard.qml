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
        Label {
            text: tileCard.trailingText
            // Often a value from outside (a user's name): never read as markup.
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: 14
        }
    }
}
