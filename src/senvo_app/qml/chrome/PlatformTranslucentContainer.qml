pragma ComponentBehavior: Bound
import QtQuick
import Larko.Utils
import Senvo.App

// Its content on a translucent fill: black at 0.1 in the dark look, white at 0.4 in the light
// one, so that the desktop shows through the window.
Rectangle {
    id: container

    required property AppLook look
    default property alias content: holder.data

    objectName: "translucentBackground"
    color: look.brightness === Brightness.Brightness.dark ? Qt.rgba(0, 0, 0, 0.1)
                                                          : Qt.rgba(1, 1, 1, 0.4)

    Item {
        id: holder
        anchors.fill: parent
    }
}
