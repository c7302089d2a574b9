import QtQuick
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// The recording bar of the home page: in the compact form a history button first, then the
// state of the dictation, then the record button.
Item {
    id: container

    required property DictationBloc dictationBloc
    // The settings' hotkey as the user reads it (HotkeyBloc.hotkeyText).
    required property string hotkeyText
    property bool compact: false

    signal historyRequested()

    implicitWidth: 320
    implicitHeight: row.implicitHeight + 2 * row.anchors.margins

    RowLayout {
        id: row
        anchors.fill: parent
        // Tighter in the compact form, so that the status texts fit beside the timer at 320.
        anchors.margins: container.compact ? 8 : 12
        spacing: container.compact ? 8 : 12

        Tappable {
            id: historyButton
            objectName: "historyButton"
            visible: container.compact
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignVCenter
            radius: 16
            tooltip: "Historie"
            action: function() { container.historyRequested() }

            LarkoIcon {
                anchors.centerIn: parent
                name: "history"
                color: Theme.text
                size: 20
            }
        }

        AudioRecordStatusContainer {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.alignment: Qt.AlignVCenter
            dictationBloc: container.dictationBloc
            hotkeyText: container.hotkeyText
        }

        AudioRecordButton {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignVCenter
            dictationBloc: container.dictationBloc
        }
    }
}
