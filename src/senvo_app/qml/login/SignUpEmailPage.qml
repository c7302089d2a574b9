pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// Registration with name, e-mail and password. Enter does not submit here: only the button
// registers.
LoginDesktopContainer {
    id: page

    readonly property SignUpEmailBloc bloc: page.core.signUpEmailBloc

    objectName: "signUpEmailPage"
    title: "Neues Konto erstellen"
    backAction: () => page.core.loginBloc.changeState(LoginState.LoginState.overview)

    // The first field has the keyboard once the page stands (its input is built by then).
    Timer {
        running: true
        interval: 0
        onTriggered: nameField.forceInputFocus()
    }

    LoginFormScroller {
        anchors.fill: parent

        FormTextField {
            id: nameField
            objectName: "signUpNameField"
            Layout.fillWidth: true
            controller: page.bloc.nameController
            label: "Dein Name"
            hint: "Gib deinen Namen ein"
            iconName: "person"
            inputMethodHints: Qt.ImhNoPredictiveText
        }
        FormTextField {
            objectName: "signUpEmailField"
            Layout.fillWidth: true
            controller: page.bloc.emailController
            label: "Email"
            hint: "Gib deine E-Mail-Adresse ein"
            iconName: "email"
            inputMethodHints: Qt.ImhEmailCharactersOnly
        }
        PasswordField {
            objectName: "signUpPasswordField"
            Layout.fillWidth: true
            controller: page.bloc.passwordController
            obscured: page.bloc.obscurePassword
            hideTooltip: "Passwort verbergen"
            onToggle: page.bloc.toggleObscurePassword()
        }
        LegalRegisterText {
            Layout.fillWidth: true
        }
        BusyButton {
            objectName: "signUpSubmitButton"
            Layout.fillWidth: true
            label: "Registrieren"
            idleIcon: "arrowRight"
            busy: page.bloc.isLoading
            onRun: page.bloc.submitSignUp()
        }
        LoginErrorAlert {
            Layout.fillWidth: true
            errorText: page.bloc.errorText
        }
    }
}
