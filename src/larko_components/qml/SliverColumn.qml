import QtQuick

// A column of content centred with at most 800 width and 16 at the sides.
Item {
    id: sliverColumn
    default property alias content: column.data
    property real spacing: 0
    property real maxWidth: 800
    property real sidePadding: 16

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: Math.min(sliverColumn.maxWidth, sliverColumn.width - 2 * sliverColumn.sidePadding)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: sliverColumn.spacing
    }
}
