pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// The record button: starts a dictation, or stops the running one. While recording it lies over
// the level meter, which exists only then.
Item {
    id: recordButton

    required property DictationBloc dictationBloc
    readonly property bool isRecording: dictationBloc.isRecording
    property real radius: 8
    readonly property color green: "#4CAF50"
    readonly property color red: "#F44336"

    implicitWidth: 48
    implicitHeight: 48

    // Built anew for each recording, so that its level starts at 0.
    ComponentSlot {
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        active: recordButton.isRecording
        sourceComponent: Component {
            SenvoAudioVuMeter {
                objectName: "vuMeter"
                amplitudes: recordButton.dictationBloc.amplitudes
                radius: recordButton.radius
            }
        }
    }

    Tappable {
        id: tappable
        objectName: "recordButton"
        anchors.fill: parent
        radius: recordButton.radius
        backgroundColor: recordButton.isRecording ? Theme.withAlpha(recordButton.green, 0.7)
                                                  : Theme.withAlpha(recordButton.red, 0.3)
        tooltip: recordButton.isRecording ? "Aufnahme stoppen" : "Aufnahme starten"
        action: function() { recordButton.dictationBloc.toggleRecording() }

        LarkoIcon {
            anchors.centerIn: parent
            name: recordButton.isRecording ? "microphone" : "microphoneOff"
            color: "white"
            size: 24
        }
    }
}
