import QtQuick

// The record button's level meter: a green-to-red gradient (green at the bottom) under a dark
// grey block that rises from the bottom edge to the latest level. It redraws only when a new
// level arrives.
Item {
    id: meter

    // Levels between 0 and 1, oldest first; the last one is shown.
    required property list<real> amplitudes
    property real radius: 8
    // Stays at the last level while the list is empty.
    property real level: 0

    implicitWidth: 48
    implicitHeight: 48

    onAmplitudesChanged: {
        if (meter.amplitudes.length > 0)
            meter.level = Math.max(0, Math.min(1, meter.amplitudes[meter.amplitudes.length - 1]))
    }

    Rectangle {
        anchors.fill: parent
        radius: meter.radius
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#F44336" }
            GradientStop { position: 1.0; color: "#4CAF50" }
        }
    }

    // Cut from a full-size rounded block, so that its bottom corners follow the meter's.
    Item {
        objectName: "vuMeterBlock"
        anchors.bottom: parent.bottom
        width: parent.width
        height: meter.level * meter.height
        clip: true

        Rectangle {
            anchors.bottom: parent.bottom
            width: meter.width
            height: meter.height
            radius: meter.radius
            color: "#424242"
        }
    }
}
