import QtQuick
import Larko.Components
import Senvo.App

// A dot, red while recording and grey otherwise, and the stopwatch as "mm:ss". It changes only
// when the shown second does.
Row {
    id: time

    required property DictationBloc dictationBloc

    function timeText(elapsedSeconds: int): string {
        const minutes = Math.floor(elapsedSeconds / 60)
        const seconds = elapsedSeconds % 60
        return String(minutes).padStart(2, "0") + ":" + String(seconds).padStart(2, "0")
    }

    spacing: 6

    Rectangle {
        objectName: "recordingDot"
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 10
        radius: 5
        color: time.dictationBloc.isRecording ? "#F44336" : "#9E9E9E"
    }

    Text {
        objectName: "recordingTimeText"
        anchors.verticalCenter: parent.verticalCenter
        text: time.timeText(time.dictationBloc.elapsedSeconds)
        color: Theme.isDark ? "white" : "black"
        font.pixelSize: 12
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
