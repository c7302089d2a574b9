pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A child with two floating layers shown above everything while the pointer is on it: the top
// content 8 left of and 16 above the child's top left corner, the bottom content from 16 above
// the child's bottom edge, its right edge as far from the window's right edge as the child is
// from the window's left edge. The layers stay while the pointer is on the child or a layer and
// go 10 ms after it left all of them.
Item {
    id: hoverPopup

    // Built with a `hovered` property.
    property Component child: null
    // Built with a `hide` function property that removes both layers.
    property Component topContent: null
    property Component bottomContent: null

    property bool layersShown: false
    // After the hide action the layers stay away until the pointer has left the child: the
    // child, uncovered by the removed layers, would otherwise report a new hover at once.
    property bool hiddenUntilLeft: false
    readonly property bool anyHovered: childHover.hovered || topHover.hovered || bottomHover.hovered
    property point childOrigin: Qt.point(0, 0)
    readonly property real windowWidth: Overlay.overlay ? Overlay.overlay.width : 0

    function hide(): void {
        leaveDelay.stop()
        hoverPopup.layersShown = false
        hoverPopup.hiddenUntilLeft = true
    }

    function show(): void {
        hoverPopup.hiddenUntilLeft = false
        if (Overlay.overlay)
            hoverPopup.childOrigin = hoverPopup.mapToItem(Overlay.overlay, 0, 0)
        hoverPopup.layersShown = true
    }

    implicitWidth: childLoader.implicitWidth
    implicitHeight: childLoader.implicitHeight

    onAnyHoveredChanged: {
        if (anyHovered)
            leaveDelay.stop()
        else if (layersShown)
            leaveDelay.restart()
    }

    Connections {
        target: childHover
        function onHoveredChanged() {
            if (childHover.hovered) {
                if (!hoverPopup.hiddenUntilLeft)
                    hoverPopup.show()
            } else if (!hoverPopup.layersShown) {
                hoverPopup.hiddenUntilLeft = false
            }
        }
    }

    Timer {
        id: leaveDelay
        interval: 10
        onTriggered: {
            if (!hoverPopup.anyHovered)
                hoverPopup.layersShown = false
        }
    }

    ComponentSlot {
        id: childLoader
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        sourceComponent: hoverPopup.child
        onLoaded: {
            if (item.hasOwnProperty("hovered"))
                item.hovered = Qt.binding(() => hoverPopup.layersShown || childHover.hovered)
        }
    }

    HoverHandler {
        id: childHover
    }

    Popup {
        id: topLayer
        objectName: "hoverPopupTop"
        parent: Overlay.overlay
        visible: hoverPopup.layersShown && hoverPopup.topContent !== null
        x: hoverPopup.childOrigin.x - 8
        y: hoverPopup.childOrigin.y - 16
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: null
        // The popup takes the size of its one child.
        HoverHandler { id: topHover }
        ComponentSlot {
            sourceComponent: hoverPopup.topContent
            onLoaded: if (item.hasOwnProperty("hide")) item.hide = hoverPopup.hide
        }
    }

    Popup {
        id: bottomLayer
        objectName: "hoverPopupBottom"
        parent: Overlay.overlay
        visible: hoverPopup.layersShown && hoverPopup.bottomContent !== null
        x: hoverPopup.windowWidth - hoverPopup.childOrigin.x - width
        y: hoverPopup.childOrigin.y + hoverPopup.height - 16
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: Popup.NoAutoClose
        background: null
        // The popup takes the size of its one child.
        HoverHandler { id: bottomHover }
        ComponentSlot {
            sourceComponent: hoverPopup.bottomContent
            onLoaded: if (item.hasOwnProperty("hide")) item.hide = hoverPopup.hide
        }
    }
}
