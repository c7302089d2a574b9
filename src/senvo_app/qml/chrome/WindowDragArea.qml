pragma ComponentBehavior: Bound
import QtQuick
import Senvo.App

// A drag that starts anywhere on it, also on empty parts, moves the window; controls inside
// keep their own presses and clicks.
Item {
    id: area

    required property WindowActions windowActions
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // Below the content, so only presses that no control takes arrive here.
    MouseArea {
        id: dragStarter
        objectName: "windowDragStarter"

        property point pressedAt
        property bool dragging: false

        anchors.fill: parent
        onPressed: (mouse) => {
            pressedAt = Qt.point(mouse.x, mouse.y)
            dragging = false
        }
        // Only a movement starts the window's move: a plain click on the header does nothing.
        onPositionChanged: (mouse) => {
            if (dragging)
                return
            const distance = Application.styleHints.startDragDistance
            if (Math.abs(mouse.x - pressedAt.x) >= distance
                    || Math.abs(mouse.y - pressedAt.y) >= distance) {
                dragging = true
                area.windowActions.startDrag()
            }
        }
        onReleased: dragging = false
        onCanceled: dragging = false
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
