import QtQuick
import Qt5Compat.GraphicalEffects
import Larko.Components

// A card with a diagonal gradient of the primary container colour and a faint primary border.
Item {
    id: card

    default property alias content: holder.data
    readonly property real radius: 16

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    Rectangle {
        id: mask
        anchors.fill: parent
        radius: card.radius
        visible: false
    }
    LinearGradient {
        anchors.fill: parent
        source: mask
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.withAlpha(Theme.primaryContainer, 0.3) }
            GradientStop { position: 1; color: Theme.withAlpha(Theme.primaryContainer, 0.1) }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: "transparent"
        border.width: 1
        border.color: Theme.withAlpha(Theme.primary, 0.1)
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
