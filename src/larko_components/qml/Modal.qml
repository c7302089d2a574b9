pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A modal over the current page that closes with a value. Its presentation (dialog, bottom
// sheet, side sheet, floating card) is chosen from `modalType` and the window width whenever the
// window is laid out, so resizing across 700 switches an adaptive modal between its forms.
Popup {
    id: modal

    property int modalType: ModalType.ModalType.dialog
    // Optional: a function of the window width that returns the ModalType to use.
    property var modalTypeFor: null
    property alias title: body.title
    property alias titleBuilder: body.titleBuilder
    property alias actionBar: body.actionBar
    default property alias sections: body.sections
    // What a dismissal (close control, click outside, Escape, drag) closes with.
    property var dismissValue: undefined

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property int effectiveType: {
        const typeFor = modalTypeFor
        return typeof typeFor === "function" ? typeFor(windowWidth) : modalType
    }
    readonly property int presentation: ModalLayout.presentationFor(effectiveType, windowWidth)
    readonly property bool isFloating: presentation === ModalPresentation.ModalPresentation.floatingBottomLeft
                                       || presentation === ModalPresentation.ModalPresentation.floatingBottomRight
    readonly property real cornerRadius: ModalLayout.cornerRadius(presentation)
    // Distance the sheet is dragged towards its dismiss direction.
    property real dragOffset: 0
    // 0 while hidden, 1 when in place: the enter and leave transitions run it.
    property real slide: 1
    readonly property real offsetX: {
        const hidden = 1 - slide
        if (presentation === ModalPresentation.ModalPresentation.sideSheet)
            return dragOffset + hidden * width
        if (presentation === ModalPresentation.ModalPresentation.floatingBottomLeft)
            return -hidden * width
        if (presentation === ModalPresentation.ModalPresentation.floatingBottomRight)
            return hidden * width
        return 0
    }
    readonly property real offsetY: {
        const hidden = 1 - slide
        if (presentation === ModalPresentation.ModalPresentation.sideSheet)
            return 0
        if (presentation === ModalPresentation.ModalPresentation.dialog)
            return dragOffset + hidden * 24
        return dragOffset + hidden * height
    }
    property bool hasResult: false
    property var result: undefined

    signal finished(var result)

    // Closes the modal with a value.
    function done(value: var): void {
        if (!modal.visible)
            return
        modal.result = value
        modal.hasResult = true
        modal.close()
    }
    function dismiss(): void {
        modal.close()
    }

    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    readonly property rect frame: {
        const w = windowWidth, h = windowHeight
        const wanted = body.implicitHeight
        switch (presentation) {
        case ModalPresentation.ModalPresentation.bottomSheet: {
            const sh = Math.min(wanted, h * 0.9)
            return Qt.rect(0, h - sh, w, sh)
        }
        case ModalPresentation.ModalPresentation.sideSheet: {
            const sw = Math.min(420, w * 0.85)
            return Qt.rect(w - sw, 0, sw, h)
        }
        case ModalPresentation.ModalPresentation.floatingBottomLeft:
        case ModalPresentation.ModalPresentation.floatingBottomRight:
            return ModalLayout.floatingRect(presentation, w, h, wanted)
        default: {
            const dw = Math.min(560, w - 32)
            const dh = Math.min(wanted, h - 64)
            return Qt.rect((w - dw) / 2, (h - dh) / 2, dw, dh)
        }
        }
    }
    x: frame.x
    y: frame.y
    width: frame.width
    height: frame.height

    onClosed: {
        const value = modal.hasResult ? modal.result : modal.dismissValue
        modal.finished(value)
    }
    onAboutToShow: dragOffset = 0

    Overlay.modal: Rectangle { color: Theme.barrier }

    background: Item {
        clip: true
        // Only the corners of the presentation are rounded: a sheet's edge corners are square.
        Rectangle {
            x: 0
            y: 0
            width: parent.width + (modal.presentation === ModalPresentation.ModalPresentation.sideSheet ? modal.cornerRadius : 0)
            height: parent.height + (modal.presentation === ModalPresentation.ModalPresentation.bottomSheet ? modal.cornerRadius : 0)
            radius: modal.cornerRadius
            color: Theme.background
            border.width: Theme.isDark ? 1 : 0
            border.color: Theme.divider
        }
        transform: Translate { x: modal.offsetX; y: modal.offsetY }
    }

    // A child of the popup's content item rather than the content item itself: the aliases above
    // reach it by id, and an id would keep a contentItem from being deferred anyway.
    ModalBody {
        id: body
        anchors.fill: parent
        readonly property var larkoModal: modal
        onCloseRequested: modal.dismiss()
        transform: Translate { x: modal.offsetX; y: modal.offsetY }

        // Sheets and floating cards are dismissed by a drag towards their edge.
        DragHandler {
            id: dismissDrag
            target: null
            enabled: modal.presentation !== ModalPresentation.ModalPresentation.dialog
            xAxis.enabled: modal.presentation === ModalPresentation.ModalPresentation.sideSheet
            yAxis.enabled: modal.presentation !== ModalPresentation.ModalPresentation.sideSheet
            onTranslationChanged: {
                const along = modal.presentation === ModalPresentation.ModalPresentation.sideSheet ? translation.x : translation.y
                modal.dragOffset = Math.max(0, along)
            }
            onActiveChanged: {
                if (active)
                    return
                const extent = modal.presentation === ModalPresentation.ModalPresentation.sideSheet ? modal.width : modal.height
                if (modal.dragOffset > Math.min(120, extent / 3))
                    modal.dismiss()
                else
                    modal.dragOffset = 0
            }
        }
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation {
                property: "opacity"; from: 0; to: 1
                duration: modal.isFloating ? ModalLayout.enterDuration(modal.presentation) / 3
                                           : ModalLayout.enterDuration(modal.presentation)
                easing.type: Easing.OutCubic
            }
            NumberAnimation {
                property: "slide"; from: 0; to: 1
                duration: ModalLayout.enterDuration(modal.presentation)
                easing.type: modal.isFloating ? Easing.InOutCubic : Easing.OutCubic
            }
            NumberAnimation {
                property: "scale"; from: modal.isFloating ? 0 : 1; to: 1
                duration: ModalLayout.enterDuration(modal.presentation)
                easing.type: Easing.InOutCubic
            }
        }
    }
    exit: Transition {
        ParallelAnimation {
            SequentialAnimation {
                PauseAnimation { duration: modal.isFloating ? ModalLayout.leaveDuration(modal.presentation) * 0.4 : 0 }
                NumberAnimation {
                    property: "opacity"; to: 0
                    duration: modal.isFloating ? ModalLayout.leaveDuration(modal.presentation) * 0.6
                                               : ModalLayout.leaveDuration(modal.presentation)
                }
            }
            NumberAnimation {
                property: "slide"; to: 0
                duration: ModalLayout.leaveDuration(modal.presentation)
                easing.type: modal.isFloating ? Easing.InOutCubic : Easing.InCubic
            }
            NumberAnimation {
                property: "scale"; to: modal.isFloating ? 0 : 1
                duration: ModalLayout.leaveDuration(modal.presentation)
                easing.type: Easing.InOutCubic
            }
        }
    }
}
