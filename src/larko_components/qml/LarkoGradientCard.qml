import QtQuick
import QtQuick.Shapes
import Larko.Components

// A card with a diagonal gradient of the primary container colour and a faint primary border.
Item {
    id: card

    default property alias content: holder.data
    readonly property real radius: 16

    implicitWidth: holder.children.length > 0 ? holder.children[0].implicitWidth : 0
    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0

    function roundedRectPath(w: real, h: real, r: real): string {
        const q = Math.max(0, Math.min(r, w / 2, h / 2))
        return `M ${q} 0 L ${w - q} 0 A ${q} ${q} 0 0 1 ${w} ${q} L ${w} ${h - q}`
            + ` A ${q} ${q} 0 0 1 ${w - q} ${h} L ${q} ${h} A ${q} ${q} 0 0 1 0 ${h - q}`
            + ` L 0 ${q} A ${q} ${q} 0 0 1 ${q} 0 Z`
    }

    // Drawn as a shape, not as a shader effect over a mask: the same on every renderer, Qt
    // Quick's software renderer included, and no offscreen layer per card.
    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: card.width; y2: card.height
                GradientStop { position: 0; color: Theme.withAlpha(Theme.primaryContainer, 0.3) }
                GradientStop { position: 1; color: Theme.withAlpha(Theme.primaryContainer, 0.1) }
            }
            PathSvg { path: card.roundedRectPath(card.width, card.height, card.radius) }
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
