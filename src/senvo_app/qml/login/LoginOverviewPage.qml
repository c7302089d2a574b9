pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// The welcome page: what Senvo is, the acceptance of these conditions on the first start, and
// afterwards the three ways in.
Item {
    id: page

    required property LoginCore core
    required property AppCore appCore

    readonly property bool termsAccepted: appCore.appSettingsBloc.appSettings.acceptedAppTerms
    // Joined exactly so: the line of 30 spaces between the second and third paragraph included.
    readonly property string informationText:
        "Senvo ist eine auf künstlicher Intelligenz basierende Spracherkennungssoftware, die Ihre gesprochenen Diktate automatisch in Text umwandelt und Sie bei Dokumentationsaufgaben unterstützen soll."
        + "\n\n"
        + "Das zugrundeliegende KI-Modell wird im eigenen Rechenzentrum des Morvenklinikums betrieben."
        + "\n" + " ".repeat(30) + "\n"
        + "Um die Spracherkennung weiter zu verbessern und die Qualität der Ergebnisse zu steigern, haben Sie die Möglichkeit, einzelne Diktate zur freiwilligen Korrektur und Modelloptimierung einzureichen. "
        + "\n"
        + "Die Einreichung zur Korrektur ist vollständig freiwillig und standardmäßig deaktiviert."

    objectName: "loginOverviewPage"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        HeaderBand {
            Layout.fillWidth: true
            Layout.preferredHeight: height
            DesktopHeader {
                anchors.fill: parent
                windowActions: page.appCore.window
                settingsAction: () => page.core.loginBloc.changeState(LoginState.LoginState.settings)
            }
        }

        Flickable {
            id: scroller
            objectName: "welcomeScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: intro.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: intro
                x: 16
                y: 16
                width: scroller.width - 32
                spacing: 12

                AppLogo {
                    Layout.alignment: Qt.AlignHCenter
                    radius: 24
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: "Willkommen bei Senvo"
                    color: Theme.text
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "informationText"
                    Layout.fillWidth: true
                    text: page.informationText
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            spacing: 12

            Label {
                objectName: "acceptTermsText"
                Layout.fillWidth: true
                visible: !page.termsAccepted
                horizontalAlignment: Text.AlignHCenter
                text: "Wenn Sie mit der Nutzung von Senvo unter den beschriebenen Bedingungen einverstanden sind, klicken Sie bitte auf „Akzeptieren“."
                color: Theme.text
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "acceptTermsButton"
                Layout.fillWidth: true
                visible: !page.termsAccepted
                label: "Akzeptieren"
                icon: "check"
                action: () => page.appCore.appSettingsBloc.acceptAppTerms()
            }

            Button {
                objectName: "ssoSignInButton"
                Layout.fillWidth: true
                visible: page.termsAccepted
                label: "Mit VEL-SSO anmelden"
                icon: "person"
                buttonType: ButtonType.ButtonType.secondary
                // The sign-in ends later, in the browser; a failure shows its own toast.
                action: () => page.core.loginBloc.startSignInWithSSO()
            }
            Rectangle {
                Layout.fillWidth: true
                visible: page.termsAccepted
                implicitHeight: 1
                color: Theme.divider
            }
            Button {
                objectName: "emailSignInButton"
                Layout.fillWidth: true
                visible: page.termsAccepted
                label: "Mit Email anmelden"
                icon: "email"
                buttonType: ButtonType.ButtonType.secondary
                action: () => page.core.loginBloc.changeState(LoginState.LoginState.signInEmail)
            }
            Button {
                objectName: "signUpButton"
                Layout.fillWidth: true
                visible: page.termsAccepted
                label: "Neues Konto erstellen"
                icon: "plus"
                action: () => page.core.loginBloc.changeState(LoginState.LoginState.signUpEmail)
            }
        }
    }
}
