import QtQuick
import Larko.Components

Rectangle {
    color: "#F2F2F7"
    Text {
        anchors.centerIn: parent
        text: "Seiteninhalt"
        font.pixelSize: 24
        color: "#09090B"
    }
    ToastOverlay {
        anchors.fill: parent
    }
}
