import QtQuick
import Larko.Components

// One primary button, enabled only while `okEnabled` holds.
Item {
    id: okBar

    property string label
    property bool okEnabled: true

    signal ok()

    implicitHeight: okButton.implicitHeight
    implicitWidth: okButton.implicitWidth

    Button {
        id: okButton
        objectName: "okModalButton"
        width: parent.width
        label: okBar.label
        buttonType: ButtonType.ButtonType.primary
        action: okBar.okEnabled ? function() { okBar.ok() } : null
    }
}
