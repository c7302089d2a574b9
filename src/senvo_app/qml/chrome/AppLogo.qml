import QtQuick
import QtQuick.Shapes

// The product's logo in a circle of the given radius: a voice's waveform on blue. The same
// drawing as assets/logo.svg, drawn as shapes so that no image plugin is needed.
Item {
    id: logo

    property real radius: 10

    implicitWidth: 2 * radius
    implicitHeight: 2 * radius
    Accessible.role: Accessible.Graphic
    Accessible.name: "Senvo"

    Shape {
        width: 24
        height: 24
        scale: logo.radius / 12
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            strokeColor: "transparent"
            fillGradient: LinearGradient {
                x1: 0; y1: 0; x2: 24; y2: 24
                GradientStop { position: 0; color: "#3B82F6" }
                GradientStop { position: 1; color: "#1E40AF" }
            }
            PathSvg { path: "M12 0 A12 12 0 1 1 11.999 0 Z" }
        }
        ShapePath {
            strokeColor: "white"
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathSvg { path: "M6 10.5 L6 13.5 M9 8 L9 16 M12 5.5 L12 18.5 M15 8 L15 16 M18 10.5 L18 13.5" }
        }
    }
}
