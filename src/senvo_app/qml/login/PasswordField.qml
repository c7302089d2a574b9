pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// The password field of the forms: a key in front, the text hidden while the form says so, and
// an eye at the end that shows or hides it. The two forms name the "hide" state differently.
FormTextField {
    id: field

    required property bool obscured
    property string hideTooltip: "Passwort ausblenden"
    signal toggle()

    label: "Passwort"
    hint: "Gib dein Passwort ein"
    iconName: "key"
    obscure: field.obscured
    suffix: Component {
        Tappable {
            objectName: "passwordToggle"
            implicitWidth: 28
            implicitHeight: 28
            radius: 6
            tooltip: field.obscured ? "Passwort anzeigen" : field.hideTooltip
            action: () => field.toggle()
            LarkoIcon {
                anchors.centerIn: parent
                name: field.obscured ? "eye" : "eyeOff"
                size: 18
                color: Theme.secondaryText
            }
        }
    }
}
