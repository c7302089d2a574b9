pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// A one-line form field bound to a controller's text, with an icon in front.
StyledTextfield {
    id: field

    required property TextController controller
    property string iconName: ""

    text: controller.text
    prefix: Component {
        LarkoIcon {
            name: field.iconName
            size: 18
            color: Theme.secondaryText
        }
    }
    onChange: newText => field.controller.text = newText
}
