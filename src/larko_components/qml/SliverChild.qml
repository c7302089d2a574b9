import QtQuick

// Content centred with at most 800 width and 16 at the sides (in a scrolling list).
Item {
    id: sliverChild
    default property alias content: holder.data
    property real maxWidth: 800
    property real sidePadding: 16

    implicitHeight: holder.children.length > 0 ? holder.children[0].implicitHeight : 0
    implicitWidth: Math.min(maxWidth, (holder.children.length > 0 ? holder.children[0].implicitWidth : 0))
                   + 2 * sidePadding

    Item {
        id: holder
        width: Math.min(sliverChild.maxWidth, sliverChild.width - 2 * sliverChild.sidePadding)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
    }
}
