import QtQuick

// Content at most `maxWidth` (100) wide, centred.
Item {
    id: limited
    default property alias content: holder.data
    property real maxWidth: 100
    property real maxHeight: Infinity
    property int alignment: Qt.AlignHCenter | Qt.AlignTop
    property real padding: 0

    implicitWidth: Math.min(maxWidth, holder.children.length > 0 ? holder.children[0].implicitWidth : 0) + 2 * padding
    implicitHeight: Math.min(maxHeight, holder.children.length > 0 ? holder.children[0].implicitHeight : 0) + 2 * padding

    Item {
        id: holder
        width: Math.min(limited.maxWidth, limited.width - 2 * limited.padding)
        height: Math.min(limited.maxHeight, limited.height - 2 * limited.padding)
        x: (limited.alignment & Qt.AlignLeft) ? limited.padding
           : (limited.alignment & Qt.AlignRight) ? limited.width - width - limited.padding
           : (limited.width - width) / 2
        y: (limited.alignment & Qt.AlignBottom) ? limited.height - height - limited.padding
           : (limited.alignment & Qt.AlignVCenter) ? (limited.height - height) / 2
           : limited.padding
    }
}
