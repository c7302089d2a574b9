pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// Asks the backend to send a password-reset e-mail: the address (prefilled from the sign-in
// form), then progress, then "Fertig". A failed request is shown here rather than leaving the
// progress running until the user gives up.
InfoModal {
    id: modal

    required property LoginBloc loginBloc
    property string email: ""
    // "enterEmail", "loading", "result" or "failed"; each opening starts afresh.
    property string step: "enterEmail"
    property string failureText: ""
    // Cleared when the modal goes, so that a late answer touches nothing.
    property var liveness: ({ alive: true })

    function send(): void {
        modal.step = "loading"
        const liveness = modal.liveness
        modal.loginBloc.sendPasswordReset(modal.email).then(outcome => {
            if (!liveness.alive)
                return
            modal.failureText = outcome.succeeded ? "" : outcome.errorText
            modal.step = outcome.succeeded ? "result" : "failed"
        })
    }

    objectName: "forgotPasswordModal"
    title: "Forgot Password"
    modalType: ModalType.ModalType.mobileBottomSheetAndDesktopDialog
    Component.onDestruction: modal.liveness.alive = false

    bodyView: Component {
        ColumnLayout {
            spacing: 16

            StyledTextfield {
                id: emailField
                objectName: "forgotPasswordEmailField"
                Layout.fillWidth: true
                visible: modal.step === "enterEmail"
                label: "Email-Adresse"
                inputMethodHints: Qt.ImhEmailCharactersOnly
                text: modal.email
                onChange: newText => modal.email = newText
                Timer {
                    running: true
                    interval: 0
                    onTriggered: emailField.forceInputFocus()
                }
            }
            Button {
                objectName: "forgotPasswordSendButton"
                Layout.fillWidth: true
                visible: modal.step === "enterEmail"
                label: "Senden"
                action: () => modal.send()
            }
            BusyIndicator {
                objectName: "forgotPasswordProgress"
                Layout.alignment: Qt.AlignHCenter
                visible: modal.step === "loading"
                running: visible
            }
            Alert {
                objectName: "forgotPasswordFailure"
                Layout.fillWidth: true
                visible: modal.step === "failed"
                alertStyle: AlertStyle.AlertStyle.destructive
                title: "Ein Fehler ist aufgetreten"
                subtitle: modal.failureText
            }
            Button {
                objectName: "forgotPasswordDoneButton"
                Layout.fillWidth: true
                visible: modal.step === "result" || modal.step === "failed"
                label: "Fertig"
                action: () => modal.done(undefined)
            }
        }
    }
}
