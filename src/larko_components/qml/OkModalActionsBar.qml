import QtQuick
import Larko.Components

// One primary button, enabled only while `okEnabled` holds.
Item {
    id: okBar

    property string label
    property bool okEnabled: true
    property var onOk: null

    implicitHeight: okButton.implicitHeight
    implicitWidth: okButton.implicitWidth

    Button {
        id: okButton
        objectName: "okModalButton"
        width: parent.width
        label: okBar.label
        buttonType: ButtonType.ButtonType.primary
        action: okBar.okEnabled && typeof okBar.onOk === "function" ? okBar.onOk : null
    }
}
