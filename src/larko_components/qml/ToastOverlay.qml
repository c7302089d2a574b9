pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// Shows the toasts of ToastCenter stacked at the top of the window, above every page and every
// modal. Place it once at the root of the view tree: `ToastOverlay { anchors.fill: parent }`.
// Only the toasts themselves take clicks; the rest of the window stays usable.
Item {
    id: overlay

    readonly property real toastWidth: Math.min(380, width - 32)

    Popup {
        id: layer
        objectName: "toastLayer"
        parent: overlay
        // Above the modals, which are popups too.
        z: 1000
        visible: ToastCenter.count > 0
        x: (overlay.width - width) / 2
        y: 16
        width: overlay.toastWidth
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: null

        contentItem: Column {
            spacing: 8
            Repeater {
                model: ToastCenter
                delegate: ToastCard {
                    width: overlay.toastWidth
                }
            }
        }
    }
}
