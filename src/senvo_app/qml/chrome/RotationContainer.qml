import QtQuick

// Its content turning clockwise, one full turn every 2 s, for as long as it is shown.
Item {
    id: container

    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent

        RotationAnimation on rotation {
            objectName: "rotation"
            from: 0
            to: 360
            duration: 2000
            loops: Animation.Infinite
            direction: RotationAnimation.Clockwise
            running: container.visible
        }
    }
}
