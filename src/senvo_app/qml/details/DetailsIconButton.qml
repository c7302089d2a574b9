pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// A round icon button of the details page, for the icons the kit does not draw.
Tappable {
    id: button

    // "play", "pause" or "download".
    property string icon

    readonly property var paths: ({
        "play": "M8 5 L19 12 L8 19 Z",
        "pause": "M8 5 L8 19 M16 5 L16 19",
        "download": "M12 4 L12 15 M7 10 L12 15 L17 10 M5 20 L19 20"
    })

    implicitWidth: 36
    implicitHeight: 36
    radius: width / 2
    backgroundColor: hovered ? Theme.withAlpha(Theme.primary, 0.15) : "transparent"

    PathIcon {
        anchors.centerIn: parent
        path: button.paths[button.icon] ?? ""
        filled: button.icon === "play"
        size: 20
        color: Theme.primary
    }
}
