pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// The training submission of one recording, by the modal's state: "Absenden", a progress
// indicator, the success text with "Fertig", or the error with "Erneut versuchen".
ColumnLayout {
    id: view

    required property SubmitForTrainingModal modal

    // "Fertig" was pressed after the submission succeeded.
    signal done()

    readonly property int state: modal.state

    spacing: 12

    Button {
        objectName: "submitButton"
        visible: view.state === SubmitForTrainingModalState.SubmitForTrainingModalState.initial
        label: "Absenden"
        icon: "chevronRight"
        action: function() { view.modal.submit() }
    }

    BusyIndicator {
        objectName: "submitProgress"
        Layout.alignment: Qt.AlignHCenter
        visible: view.state === SubmitForTrainingModalState.SubmitForTrainingModalState.loading
        running: visible
    }

    Label {
        objectName: "submitSuccessText"
        Layout.fillWidth: true
        visible: view.state === SubmitForTrainingModalState.SubmitForTrainingModalState.success
        text: "Die Aufnahme wurde erfolgreich fürs Training eingereicht."
        color: Theme.text
        font.pixelSize: 14
        font.bold: true
        wrapMode: Text.Wrap
    }
    Button {
        objectName: "submitDoneButton"
        visible: view.state === SubmitForTrainingModalState.SubmitForTrainingModalState.success
        label: ComponentsContext.cl.done
        action: function() { view.done() }
    }

    Alert {
        objectName: "submitErrorAlert"
        Layout.fillWidth: true
        visible: view.state === SubmitForTrainingModalState.SubmitForTrainingModalState.error
        alertStyle: AlertStyle.AlertStyle.destructive
        title: "Fehler beim Einreichen der Aufnahme."
        subtitle: view.modal.errorMessage
    }
    Button {
        objectName: "submitRetryButton"
        visible: view.state === SubmitForTrainingModalState.SubmitForTrainingModalState.error
        label: "Erneut versuchen"
        action: function() { view.modal.submit() }
    }
}
