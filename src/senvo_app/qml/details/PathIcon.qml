pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A 24-unit line icon from an SVG path, drawn at `size`; `filled` fills the path as well.
Item {
    id: icon

    property string path
    property color color: "black"
    property real size: 24
    property bool filled: false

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
            fillColor: icon.filled ? icon.color : "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.path }
        }
    }
}
