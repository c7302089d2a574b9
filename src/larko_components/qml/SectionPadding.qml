import QtQuick

// The room around a section header: 16 at the sides, 8 below, 24 above.
Item {
    default property alias content: holder.data
    implicitWidth: (holder.children.length > 0 ? holder.children[0].implicitWidth : 0) + 32
    implicitHeight: (holder.children.length > 0 ? holder.children[0].implicitHeight : 0) + 32

    Item {
        id: holder
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 24
        anchors.bottomMargin: 8
    }
}
