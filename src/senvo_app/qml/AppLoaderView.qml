pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// Shows the app the loader chose; the old app goes when the choice changes.
Item {
    id: view

    required property AppLoader loader
    required property AppCore appCore

    // The roots the apps are made with. Each only ever changes to the next root: when the loader
    // drops a root, the app made with it goes first and never reads "none" from it.
    property LoginCore shownLoginCore: null
    property AuthenticatedCore shownAuthenticatedCore: null
    function followRoots(): void {
        if (view.loader.loginCore)
            view.shownLoginCore = view.loader.loginCore
        if (view.loader.authenticatedCore)
            view.shownAuthenticatedCore = view.loader.authenticatedCore
    }
    Connections {
        target: view.loader
        function onChoiceChanged(): void { view.followRoots() }
    }

    Component.onCompleted: {
        view.followRoots()
        loader.shown = true
    }
    Component.onDestruction: loader.shown = false

    // A ComponentSlot rather than a Loader: Qt 6.4's Loader refuses components of bound files.
    ComponentSlot {
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        sourceComponent: {
            switch (view.loader.choice) {
            case AppLoader.Login:
                return view.loader.loginCore && view.shownLoginCore === view.loader.loginCore
                        ? loginApp : null
            case AppLoader.Authenticated:
                return view.loader.authenticatedCore
                        && view.shownAuthenticatedCore === view.loader.authenticatedCore
                        ? authenticatedApp : null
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
            core: view.shownLoginCore
            appCore: view.appCore
        }
    }
    // From its file: a signed-out start does not load the signed-in pages.
    Component {
        id: authenticatedApp
        PageFromFile {
            file: Qt.resolvedUrl("AuthenticatedApp.qml")
            initialProperties: ({ core: view.shownAuthenticatedCore, appCore: view.appCore })
        }
    }
}
