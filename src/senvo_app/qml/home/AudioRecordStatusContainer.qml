import QtQuick
import QtQuick.Layouts
import Senvo.App

// Before the first dictation the instruction; from then on the level history above the status
// and the timer.
Item {
    id: statusContainer

    required property DictationBloc dictationBloc
    required property string hotkeyText
    readonly property bool showsInstruction:
        dictationBloc.status === DictationRecordingStatus.DictationRecordingStatus.initial
        && !dictationBloc.isRecording

    implicitHeight: showsInstruction ? instruction.implicitHeight : details.implicitHeight

    RecordingInstruction {
        id: instruction
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        visible: statusContainer.showsInstruction
        hotkeyText: statusContainer.hotkeyText
    }

    ColumnLayout {
        id: details
        objectName: "recordingDetails"
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        visible: !statusContainer.showsInstruction
        spacing: 4

        AmplitudeHistory {
            objectName: "amplitudeHistory"
            Layout.fillWidth: true
            Layout.preferredHeight: 24
            amplitudes: statusContainer.dictationBloc.amplitudes
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            RecordingStatusLine {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                dictationBloc: statusContainer.dictationBloc
            }
            RecordingTime {
                dictationBloc: statusContainer.dictationBloc
            }
        }
    }
}
