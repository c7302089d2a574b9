import QtQuick
import Larko.Components

// A 24-pixel icon button of a page header: white in the dark theme, black in the light one.
Tappable {
    id: symbolAction
    property string icon

    radius: 8
    implicitWidth: 36
    implicitHeight: 36

    LarkoIcon {
        anchors.centerIn: parent
        name: symbolAction.icon
        size: 24
        color: Theme.isDark ? "white" : "black"
    }
}
