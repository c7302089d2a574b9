pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// The header's line icons, 16 logical pixels by default, drawn from 24 × 24 paths like the
// kit's icons so that they take the theme's colour.
Item {
    id: icon

    property string name
    property color color: "black"
    property real size: 16

    readonly property var paths: ({
        "minimize": "M5 12 L19 12",
        "close": "M6 6 L18 18 M18 6 L6 18",
        "settings": "M12 8.5 A3.5 3.5 0 1 1 11.99 8.5 Z M12 2.5 L12 5 M12 19 L12 21.5 M2.5 12 L5 12 M19 12 L21.5 12 M5.3 5.3 L7.05 7.05 M16.95 16.95 L18.7 18.7 M5.3 18.7 L7.05 16.95 M16.95 7.05 L18.7 5.3 M12 5 A7 7 0 1 1 11.99 5 Z",
        "feedback": "M4 5 L20 5 L20 16 L10 16 L5.5 20 L5.5 16 L4 16 Z M8 9 L16 9 M8 12 L13 12",
        "account": "M12 4 A4 4 0 1 1 11.99 4 Z M4.5 20.5 C5.5 15.5 18.5 15.5 19.5 20.5"
    })

    implicitWidth: size
    implicitHeight: size

    Shape {
        width: 24
        height: 24
        scale: icon.size / 24
        transformOrigin: Item.TopLeft
        antialiasing: true

        ShapePath {
            strokeColor: icon.color
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.paths[icon.name] ?? "" }
        }
    }
}
