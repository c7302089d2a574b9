import QtQuick

// Empty space of `size` in both directions, so it works in rows and in columns.
Item {
    property real size: 16
    implicitWidth: size
    implicitHeight: size
}
