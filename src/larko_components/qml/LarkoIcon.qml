pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes

// A line icon of the kit, drawn from a 24 × 24 path so that it takes any colour and size.
Item {
    id: icon

    property string name
    property color color: "black"
    property real size: 24

    readonly property var paths: ({
        "close": "M6 6 L18 18 M18 6 L6 18",
        "back": "M15 5 L8 12 L15 19",
        "chevronRight": "M9 5 L16 12 L9 19",
        "check": "M5 12.5 L10 17.5 L19 7",
        "cancel": "M7 7 L17 17 M17 7 L7 17",
        "send": "M3 11 L21 3 L13 21 L11 13 Z M11 13 L21 3",
        "copy": "M9 9 L20 9 L20 20 L9 20 Z M5 15 L4 15 L4 4 L15 4 L15 5",
        "delete": "M4 7 L20 7 M9 7 L9 4 L15 4 L15 7 M6 7 L7 20 L17 20 L18 7 M10 11 L10 16 M14 11 L14 16",
        "info": "M12 3 A9 9 0 1 1 11.99 3 Z M12 11 L12 16.5 M12 7.5 L12 7.6",
        "success": "M12 3 A9 9 0 1 1 11.99 3 Z M8 12.5 L11 15.5 L16.5 9",
        "warning": "M12 3.5 L21.5 20 L2.5 20 Z M12 9.5 L12 14 M12 17 L12 17.1",
        "error": "M12 3 A9 9 0 1 1 11.99 3 Z M9 9 L15 15 M15 9 L9 15",
        "play": "M8 5 L19 12 L8 19 Z",
        "stop": "M7 7 L17 7 L17 17 L7 17 Z",
        "refresh": "M19.5 12 A7.5 7.5 0 1 1 17.3 6.7 M18 3 L18 7.5 L13.5 7.5",
        "plus": "M12 5 L12 19 M5 12 L19 12",
        "link": "M10 14 L14 10 M9 7 L11 5 A3.5 3.5 0 0 1 19 13 L17 15 M15 17 L13 19 A3.5 3.5 0 0 1 5 11 L7 9",
        "microphone": "M9 6 A3 3 0 0 1 15 6 L15 11 A3 3 0 0 1 9 11 Z M5.5 11 A6.5 6.5 0 0 0 18.5 11 M12 17.5 L12 21 M8.5 21 L15.5 21",
        "microphoneOff": "M9 6 A3 3 0 0 1 15 6 L15 11 A3 3 0 0 1 9 11 Z M5.5 11 A6.5 6.5 0 0 0 18.5 11 M12 17.5 L12 21 M8.5 21 L15.5 21 M4 3 L20 21",
        "history": "M4.5 12 A7.5 7.5 0 1 1 6.7 17.3 M2 9.5 L4.5 12 L7 9.5 M12 8 L12 12 L15 14",
        "renew": "M5 12 A7 7 0 0 1 17 7 M17 2.5 L17 7 L12.5 7 M19 12 A7 7 0 0 1 7 17 M7 21.5 L7 17 L11.5 17",
        "restore": "M4.5 12 A7.5 7.5 0 1 0 6.7 6.7 M6 3 L6 7.5 L10.5 7.5",
        "sun": "M12 8 A4 4 0 1 1 11.99 8 Z M12 2 L12 4 M12 20 L12 22 M2 12 L4 12 M20 12 L22 12 M4.9 4.9 L6.3 6.3 M17.7 17.7 L19.1 19.1 M4.9 19.1 L6.3 17.7 M17.7 6.3 L19.1 4.9",
        "moon": "M20 14.5 A8.5 8.5 0 1 1 9.5 4 A6.5 6.5 0 0 0 20 14.5 Z",
        "keyboard": "M3 6 L21 6 L21 18 L3 18 Z M7 10 L7 10.1 M10.5 10 L10.5 10.1 M14 10 L14 10.1 M17.5 10 L17.5 10.1 M8 14.5 L16 14.5",
        "edit": "M4 20 L4 16 L15 5 L19 9 L8 20 Z M13 7 L17 11",
        "email": "M3 6 L21 6 L21 18 L3 18 Z M3 6 L12 13 L21 6",
        "key": "M8 10 A4 4 0 1 1 7.99 10 Z M11.5 12 L21 12 M17 12 L17 15.5 M20 12 L20 14.5",
        "person": "M12 4 A4 4 0 1 1 11.99 4 Z M4.5 20.5 C5.5 15.5 18.5 15.5 19.5 20.5",
        "eye": "M2 12 C6 5 18 5 22 12 C18 19 6 19 2 12 Z M12 9 A3 3 0 1 1 11.99 9 Z",
        "eyeOff": "M2 12 C6 5 18 5 22 12 C18 19 6 19 2 12 Z M12 9 A3 3 0 1 1 11.99 9 Z M4 3 L20 21",
        "arrowRight": "M4 12 L20 12 M14 6 L20 12 L14 18",
        "lockReset": "M7 11 L17 11 L17 20 L7 20 Z M9 11 L9 8 A3 3 0 0 1 15 8 L15 11 M12 14.5 L12 16.5",
        "logout": "M10 4 L5 4 L5 20 L10 20 M10 12 L20 12 M16 8 L20 12 L16 16",
        "feedback": "M4 5 L20 5 L20 16 L10 16 L5.5 20 L5.5 16 L4 16 Z M8 9 L16 9 M8 12 L13 12"
    })

    implicitWidth: size
    implicitHeight: size
    visible: name.length > 0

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
