pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// Shows the app the loader chose; the old app goes when the choice changes.
Item {
    id: view

    required property AppLoader loader
    required property AppCore appCore

    Component.onCompleted: loader.shown = true
    Component.onDestruction: loader.shown = false

    // A ComponentSlot rather than a Loader: Qt 6.4's Loader refuses components of bound files.
    ComponentSlot {
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        sourceComponent: {
            switch (view.loader.choice) {
            case AppLoader.Login:
                return loginApp
            case AppLoader.Authenticated:
                return authenticatedApp
            default:
                return loadingApp
            }
        }
    }

    Component {
        id: loadingApp
        LoadingApp {
            look: view.appCore.look
        }
    }
    Component {
        id: loginApp
        LoginApp {
            core: view.loader.loginCore
            appCore: view.appCore
        }
    }
    Component {
        id: authenticatedApp
        AuthenticatedApp {
            core: view.loader.authenticatedCore
            appCore: view.appCore
        }
    }
}
