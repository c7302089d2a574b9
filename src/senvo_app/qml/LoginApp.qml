import QtQuick
import Larko.Utils
import Senvo.App

// The signed-out app: the login controllers above the signed-out pages.
MultiBlocProvider {
    id: app

    required property LoginCore core

    objectName: "loginApp"
    definers: core ? core.blocDefiners : []

    Item {
        Text {
            anchors.centerIn: parent
            text: "Anmelden"
            font.pixelSize: 20
        }
    }
}
