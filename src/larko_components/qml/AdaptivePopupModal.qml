pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Utils
import Larko.Components

// A full-page modal: a centred popup (32 from every edge, at most 800 × 750, radius 16) on
// windows at least 700 wide, else a full sheet from the bottom. The built content sees the
// controllers of `definers`, and is told by `isPopup` which form it has.
Popup {
    id: adaptive

    property var definers: []
    property Component builder: null
    property var builderProperties: ({})
    property bool hasResult: false
    property var result: undefined

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property bool isPopup: ModalLayout.isAdaptivePopup(windowWidth)
    readonly property rect frame: isPopup ? ModalLayout.adaptiveRect(windowWidth, windowHeight)
                                          : Qt.rect(0, 0, windowWidth, windowHeight)
    property real slide: 1

    signal finished(var result)

    function done(value: var): void {
        if (!adaptive.visible)
            return
        adaptive.result = value
        adaptive.hasResult = true
        adaptive.close()
    }

    x: frame.x
    y: frame.y
    width: frame.width
    height: frame.height
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onClosed: adaptive.finished(adaptive.hasResult ? adaptive.result : undefined)

    Overlay.modal: Rectangle { color: Theme.barrier }

    background: Rectangle {
        radius: 16
        color: Theme.isDark ? "black" : "white"
        transform: Translate { y: (1 - adaptive.slide) * (adaptive.isPopup ? 24 : adaptive.height) }
    }

    contentItem: MultiBlocProvider {
        readonly property var larkoModal: adaptive
        definers: adaptive.definers
        clip: true
        transform: Translate { y: (1 - adaptive.slide) * (adaptive.isPopup ? 24 : adaptive.height) }

        ComponentSlot {
            anchors.fill: parent
            fillWidth: true
            fillHeight: true
            objectName: "adaptiveModalContent"
            sourceComponent: adaptive.builder
            onLoaded: {
                for (const key in adaptive.builderProperties)
                    item[key] = adaptive.builderProperties[key]
                if (item.hasOwnProperty("isPopup"))
                    item.isPopup = Qt.binding(() => adaptive.isPopup)
            }
        }
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: adaptive.isPopup ? 300 : 350 }
            NumberAnimation { property: "slide"; from: 0; to: 1; duration: adaptive.isPopup ? 300 : 350; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; to: 0; duration: 250 }
            NumberAnimation { property: "slide"; to: 0; duration: 250; easing.type: Easing.InCubic }
        }
    }
}
