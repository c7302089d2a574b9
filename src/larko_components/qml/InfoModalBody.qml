import QtQuick
import QtQuick.Controls
import Larko.Components

// The usual body of an information modal: a message, a gap of 16, an optional action bar.
Column {
    id: infoBody

    property string message
    property Component actionsBar: null

    spacing: 0
    width: parent ? parent.width : implicitWidth

    Label {
        objectName: "infoModalMessage"
        width: parent.width
        text: infoBody.message
        color: Theme.text
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }
    Gap { size: 16 }
    ComponentSlot {
        width: parent.width
        fillWidth: true
        active: infoBody.actionsBar !== null
        sourceComponent: infoBody.actionsBar
    }
}
