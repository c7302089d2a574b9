import QtQuick
import Larko.Utils
import Larko.Components
import Senvo.App

// The signed-out app: the login controllers above the signed-out pages.
MultiBlocProvider {
    id: app

    required property LoginCore core
    required property AppCore appCore

    objectName: "loginApp"
    definers: core ? core.blocDefiners : []

    App {
        brightness: app.appCore.look.brightness
        locale: app.appCore.look.localeName
        home: Component {
            // The login pages come with the login screens; until then the window says what
            // it is for.
            Item {
                Text {
                    anchors.centerIn: parent
                    text: "Anmelden"
                    color: Theme.text
                    font.pixelSize: 20
                }
            }
        }
    }
}
