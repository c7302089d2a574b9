import QtQuick

// A filled rectangle whose top and bottom corners have their own radii (tiles stacked in a list
// round only the outer corners of the group).
Item {
    id: rounded

    property color color: "transparent"
    property real topRadius: 0
    property real bottomRadius: 0

    Item {
        width: parent.width
        height: Math.ceil(parent.height / 2)
        clip: true
        Rectangle {
            width: rounded.width
            height: rounded.height
            radius: Math.min(rounded.topRadius, rounded.height / 2)
            color: rounded.color
        }
    }
    Item {
        y: Math.ceil(parent.height / 2)
        width: parent.width
        height: parent.height - y
        clip: true
        Rectangle {
            y: -parent.y
            width: rounded.width
            height: rounded.height
            radius: Math.min(rounded.bottomRadius, rounded.height / 2)
            color: rounded.color
        }
    }
}
