pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// A titled group of tiles stacked on one card, at most 800 wide and aligned to the start.
Column {
    id: section

    property string title
    default property alias tiles: card.data

    width: parent ? Math.min(800, parent.width) : 0
    spacing: 8

    SectionHeader {
        objectName: "settingsSectionTitle"
        width: section.width
        text: section.title
    }

    Rectangle {
        width: section.width
        height: card.implicitHeight
        radius: Theme.cardRadius
        color: Theme.card
        clip: true

        Column {
            id: card
            width: parent.width
            // Tiles take the card's width; the card rounds the outer corners.
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i) {
                    const tile = children[i]
                    tile.width = Qt.binding(() => card.width)
                }
            }
        }
    }
}
