pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// Sign-in with e-mail and password. Enter in the password field signs in, unless a sign-in
// already runs; the controller ignores a second submission as well.
LoginDesktopContainer {
    id: page

    readonly property SignInEmailBloc bloc: page.core.signInEmailBloc
    // The forgot-password modal while it is open. It is built in this page's context, so it goes
    // with the page (a sign-in completed in the browser replaces the login app at any time).
    property var openModal: null

    objectName: "signInEmailPage"
    title: "Anmelden"
    backAction: () => page.core.loginBloc.changeState(LoginState.LoginState.overview)

    Component.onDestruction: {
        if (page.openModal)
            page.openModal.destroy()
    }

    function signIn(): void {
        if (!page.bloc.isLoading)
            page.bloc.submitSignIn()
    }

    // The first field has the keyboard once the page stands (its input is built by then).
    Timer {
        running: true
        interval: 0
        onTriggered: emailField.forceInputFocus()
    }

    LoginFormScroller {
        anchors.fill: parent

        FormTextField {
            id: emailField
            objectName: "signInEmailField"
            Layout.fillWidth: true
            controller: page.bloc.emailController
            label: "Email"
            hint: "Gib deine E-Mail-Adresse ein"
            iconName: "email"
            inputMethodHints: Qt.ImhEmailCharactersOnly
        }
        PasswordField {
            objectName: "signInPasswordField"
            Layout.fillWidth: true
            controller: page.bloc.passwordController
            obscured: page.bloc.obscurePassword
            hideTooltip: "Passwort ausblenden"
            onToggle: page.bloc.toggleObscurePassword()
            onSubmit: page.signIn()
        }
        BusyButton {
            objectName: "signInButton"
            Layout.fillWidth: true
            label: "Anmelden"
            idleIcon: "arrowRight"
            busy: page.bloc.isLoading
            onRun: page.signIn()
        }
        TappableChip {
            id: forgotChip
            objectName: "forgotPasswordChip"
            text: "Password vergessen?"
            icon: "lockReset"
            action: () => {
                page.openModal = Modals.show(forgotChip, forgotPasswordModal,
                                             { email: page.bloc.emailController.text },
                                             () => page.openModal = null)
            }
        }
        LoginErrorAlert {
            Layout.fillWidth: true
            errorText: page.bloc.errorText
        }
    }

    Component {
        id: forgotPasswordModal
        ForgotPasswordModal {
            loginBloc: page.core.loginBloc
        }
    }
}
