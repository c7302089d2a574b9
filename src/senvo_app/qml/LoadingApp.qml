import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// While nothing is known about the session, and while the signed-in root is built.
App {
    id: app

    required property AppLook look

    objectName: "loadingApp"
    brightness: look.brightness
    locale: look.localeName
    home: Component {
        Item {
            BusyIndicator {
                anchors.centerIn: parent
                running: true
            }
        }
    }
}
