pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// The base of every clickable element: focusable, activated by click, Enter or Space, greyed
// while hovered, focused or pressed, and shrinking while pressed.
Item {
    id: tappable

    // Runs on activation; without it the element shows no click cursor.
    property var action: null
    property color backgroundColor: "transparent"
    property color borderColor: "transparent"
    property real borderWidth: 0
    property real radius: 0
    property string tooltip: ""
    property int tooltipAlignment: Qt.AlignBottom
    // Tiles switch it off; chips and header buttons keep it.
    property bool scaleOnPress: true
    default property alias content: contentHolder.data

    readonly property bool hasAction: typeof action === "function"
    readonly property bool hovered: mouseArea.containsMouse
    readonly property bool pressed: mouseArea.pressed
    readonly property real pressedScale: 0.8

    signal activated()

    function activate(): void {
        if (!tappable.enabled || !tappable.hasAction)
            return
        tappable.activated()
        // A function value, checked by hasAction: called as such, not as a method.
        const run = tappable.action
        run()
    }

    // Keyboard activation: run, shrink, and come back 100 ms later.
    function activateFromKeyboard(): void {
        if (!tappable.enabled || !tappable.hasAction)
            return
        tappable.activate()
        if (tappable.scaleOnPress) {
            tappable.shrunk = true
            keyboardReturn.restart()
        }
    }

    property bool shrunk: false

    implicitWidth: contentHolder.children.length > 0 ? contentHolder.children[0].implicitWidth : 0
    implicitHeight: contentHolder.children.length > 0 ? contentHolder.children[0].implicitHeight : 0
    activeFocusOnTab: enabled && hasAction
    scale: shrunk ? pressedScale : 1.0
    transformOrigin: Item.Center

    Behavior on scale {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                tappable.activateFromKeyboard()
        }
    }

    // Screen readers announce it as a button named by its tooltip; elements without one name
    // themselves (Button and TappableChip by their label). Both actions are handled here and only
    // here: a second handler in a derived element would run the action twice. Checkable
    // elements (switches, choices) are toggled by the action that selects them on a click.
    Accessible.role: Accessible.Button
    Accessible.name: tappable.tooltip
    Accessible.focusable: tappable.activeFocusOnTab
    Accessible.onPressAction: tappable.activate()
    Accessible.onToggleAction: tappable.activate()

    ToolTip.text: tappable.tooltip
    ToolTip.visible: tappable.tooltip.length > 0 && tappable.hovered
    ToolTip.delay: 250

    Rectangle {
        id: background
        anchors.fill: parent
        radius: tappable.radius
        color: tappable.backgroundColor
        border.color: tappable.borderColor
        border.width: tappable.borderWidth
    }

    // Below the content: controls inside keep their own clicks, the rest falls through here.
    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: tappable.enabled && tappable.hasAction ? Qt.PointingHandCursor : Qt.ArrowCursor
        onPressed: {
            if (tappable.scaleOnPress) {
                tappable.shrunk = true
                springBack.restart()
            }
        }
        onReleased: {
            springBack.stop()
            tappable.shrunk = false
        }
        onCanceled: {
            springBack.stop()
            tappable.shrunk = false
        }
        onClicked: tappable.activate()
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Rectangle {
        id: stateOverlay
        objectName: "tappableOverlay"
        anchors.fill: parent
        radius: tappable.radius
        visible: tappable.enabled && (tappable.hovered || tappable.activeFocus || tappable.pressed)
        color: Theme.withAlpha(Theme.overlayGrey, 0.3)
        border.width: tappable.activeFocus ? 1 : 0
        border.color: Theme.withAlpha(Theme.overlayGrey, 0.5)
    }

    // A press that is never released does not leave the element small.
    Timer {
        id: springBack
        interval: 1000
        onTriggered: tappable.shrunk = false
    }

    Timer {
        id: keyboardReturn
        interval: 100
        onTriggered: tappable.shrunk = false
    }
}
