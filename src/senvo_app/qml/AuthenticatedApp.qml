pragma ComponentBehavior: Bound
import QtQuick
import Larko.Utils
import Larko.Components
import Senvo.App

// The signed-in app: the signed-in controllers above the signed-in pages. Dates and numbers
// follow the interface's language while it is shown.
MultiBlocProvider {
    id: app

    required property AuthenticatedCore core
    required property AppCore appCore

    objectName: "authenticatedApp"
    definers: core ? core.blocDefiners : []

    Component.onCompleted: appCore.look.useAsDefaultLocale()
    Connections {
        target: app.appCore.look
        function onLocaleChanged() { app.appCore.look.useAsDefaultLocale() }
    }

    App {
        brightness: app.appCore.look.brightness
        locale: app.appCore.look.localeName
        home: Component {
            SignedInPages {
                core: app.core
                appCore: app.appCore
            }
        }
    }
}
