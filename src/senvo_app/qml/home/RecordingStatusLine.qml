pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// What the current dictation is doing. A failed one shows a red, clickable text that explains
// the failure in a modal.
Item {
    id: statusLine

    required property DictationBloc dictationBloc
    readonly property int status: dictationBloc.status
    readonly property bool isError: status === DictationRecordingStatus.DictationRecordingStatus.error
    readonly property bool isConverting: status === DictationRecordingStatus.DictationRecordingStatus.converting
    readonly property string statusText: statusLine.textFor(statusLine.status)
    readonly property color textColor: isError ? "#F44336" : (Theme.isDark ? "white" : "black")

    function textFor(status: int): string {
        switch (status) {
        case DictationRecordingStatus.DictationRecordingStatus.recording:
            return "Aufnahme läuft..."
        case DictationRecordingStatus.DictationRecordingStatus.loadingData:
            return "loadingData"
        case DictationRecordingStatus.DictationRecordingStatus.converting:
            return "Konvertieren..."
        case DictationRecordingStatus.DictationRecordingStatus.finished:
            return "Aufnahme beendet"
        case DictationRecordingStatus.DictationRecordingStatus.error:
            return "Fehler bei der Aufnahme"
        }
        return ""
    }

    // The explanation for the failure known now; a dictation whose upload failed can be sent
    // again from it.
    function showError(): void {
        const tooShort = statusLine.dictationBloc.recordingWasTooShort
        const message = tooShort
            ? "Die Aufnahme war zu kurz. Bitte versuche es erneut und sprich etwas länger."
            : "Ein unbekannter Fehler ist aufgetreten. Bitte versuche es erneut."
        Modals.show(statusLine, errorModal,
                    { message: message, canRetry: !tooShort && statusLine.dictationBloc.hasFailedDictation },
                    null)
    }

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Component {
        id: errorModal
        InfoModal {
            id: modal
            property string message
            property bool canRetry: false
            objectName: "recordingErrorModal"
            title: "Fehler bei der Aufnahme"
            modalType: ModalType.ModalType.mobileBottomSheetAndDesktopDialog
            bodyView: Component {
                InfoModalBody {
                    message: modal.message
                    actionsBar: modal.canRetry ? retryBar : null
                }
            }
            Component {
                id: retryBar
                OkModalActionsBar {
                    id: bar
                    objectName: "retryDictation"
                    label: "Erneut senden"
                    onOk: {
                        statusLine.dictationBloc.retryNewestFailedDictation()
                        Modals.closeEnclosing(bar, undefined)
                    }
                }
            }
        }
    }

    Tappable {
        id: tappable
        objectName: "recordingStatus"
        anchors.fill: parent
        radius: 4
        // Only the error explains itself; the other texts are no control.
        enabled: statusLine.isError
        action: statusLine.isError ? function() { statusLine.showError() } : null
        Accessible.role: statusLine.isError ? Accessible.Button : Accessible.StaticText
        Accessible.name: statusLine.statusText

        Row {
            id: row
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            RotationContainer {
                id: renewIcon
                objectName: "convertingIcon"
                anchors.verticalCenter: parent.verticalCenter
                visible: statusLine.isConverting
                LarkoIcon {
                    name: "renew"
                    size: 13
                    color: statusLine.textColor
                }
            }

            Text {
                objectName: "recordingStatusText"
                width: row.width - (renewIcon.visible ? renewIcon.width + row.spacing : 0)
                text: statusLine.statusText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: statusLine.textColor
                font.pixelSize: 12
            }
        }
    }
}
