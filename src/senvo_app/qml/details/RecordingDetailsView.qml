pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// The sections of one loaded recording, in one scrolling column: the player with "save a copy",
// the information line, the transcript editor and the training section.
Flickable {
    id: view

    required property RecordingDetailsController controller
    // "Fertig" after a successful submission shows the status line at once.
    property bool submissionDone: false

    // The player the player view is made for; like the page's controller, it only changes to
    // the next player, so the player view goes before it would see "none".
    property RecordingAudioPlayer shownPlayer: null
    readonly property RecordingAudioPlayer currentPlayer: controller.audioPlayer
    onCurrentPlayerChanged: if (view.currentPlayer) view.shownPlayer = view.currentPlayer
    Component.onCompleted: view.shownPlayer = view.currentPlayer

    readonly property int status: controller.status
    readonly property bool waiting: status === RecordingsModel.Status.waiting && !submissionDone

    objectName: "recordingDetails"
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        objectName: "recordingDetailsColumn"
        x: 16
        width: view.width - 32
        y: 16
        spacing: 12

        SectionHeaderWithActions {
            Layout.fillWidth: true
            text: "Aufzeichnung"
            DetailsIconButton {
                objectName: "saveCopyButton"
                icon: "download"
                tooltip: "Kopie speichern"
                action: function() { view.controller.saveFile() }
            }
        }

        Rectangle {
            objectName: "playerCard"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            radius: Theme.cardRadius
            color: Theme.card

            BusyIndicator {
                objectName: "playerProgress"
                anchors.centerIn: parent
                height: 40
                visible: !view.currentPlayer
                running: visible
            }
            ComponentSlot {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 12
                fillWidth: true
                fillHeight: true
                sourceComponent: view.currentPlayer && view.shownPlayer === view.currentPlayer ? playerView : null
            }
            Component {
                id: playerView
                AudioPlayerView {
                    objectName: "audioPlayerView"
                    player: view.shownPlayer
                }
            }
        }

        Label {
            objectName: "recordingInfo"
            Layout.fillWidth: true
            text: "Erstellt am " + ComponentsContext.buildDateTimeText(view.controller.createdAt, "dd. MMMM yyyy, HH:mm")
                  + ", Dauer: " + view.controller.durationMs + " ms"
            color: Theme.secondaryText
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        SectionHeader {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: "Transkript"
        }

        StyledTextfield {
            id: transcript
            objectName: "transcriptField"
            Layout.fillWidth: true
            accessibleName: "Transkript"
            minLines: 3
            maxLines: 12
            text: view.controller.initialText
            onChange: (newText) => view.controller.onTextChanged(newText)
        }

        ColumnLayout {
            objectName: "trainingSection"
            Layout.fillWidth: true
            Layout.maximumWidth: 800
            Layout.topMargin: 8
            spacing: 12

            SubmitForTrainingView {
                Layout.fillWidth: true
                visible: view.waiting
                modal: view.controller.submitForTrainingModal
                onDone: view.submissionDone = true
            }
            TrainingStatusLine {
                visible: !view.waiting
                submitted: view.status !== RecordingsModel.Status.cancelled
            }
        }
    }

    SaveCopyDialog {
        controller: view.controller
    }

    KeepFocusInView { flickable: view }
}
