pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Larko.Utils
import Larko.Components
import Senvo.App

// The client's one window. It exists from the first moment of start-up so that the first frame
// comes early; the view tree fills it once the app-wide root is built.
Window {
    id: window

    property AppCore appCore: null
    property AppLoader loader: null

    width: 450
    height: 600
    visible: true
    color: "transparent"
    // Task bars, window rules and screen readers name the window by it.
    title: "Senvo"

    // A ComponentSlot rather than a Loader: Qt 6.4's Loader refuses components of bound files.
    ComponentSlot {
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        active: window.appCore !== null && window.loader !== null
        sourceComponent: MultiBlocProvider {
            definers: window.appCore.blocDefiners

            SettingsTranslucentContainer {
                anchors.fill: parent
                look: window.appCore.look

                AppLoaderView {
                    anchors.fill: parent
                    loader: window.loader
                    appCore: window.appCore
                }
                // Above every page and modal, and it survives the switch between apps.
                ToastOverlay {
                    anchors.fill: parent
                }
            }
        }
    }
}
