pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// The training status of a recording that is no longer waiting: a white mark on a coloured
// circle and its text.
Row {
    id: line

    property bool submitted: true

    spacing: 12

    RecordingStatusMark {
        anchors.verticalCenter: parent.verticalCenter
        icon: line.submitted ? "check" : "cancel"
        circleColor: line.submitted ? "#16A34A" : "#DC2626"
    }
    Label {
        objectName: "trainingStatusText"
        anchors.verticalCenter: parent.verticalCenter
        text: line.submitted ? "Zum Training freigegeben" : "Nicht freigegeben"
        color: Theme.text
        font.pixelSize: 14
    }
}
