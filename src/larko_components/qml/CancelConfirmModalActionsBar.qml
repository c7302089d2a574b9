pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// Cancel (outline) and a confirm control, 16 apart, sharing the width 3:2 in favour of cancel,
// or 2:3 with `emphasizeConfirm`.
Item {
    id: bar

    property Component confirm: null
    property bool emphasizeConfirm: false

    readonly property real available: Math.max(0, width - 16)
    readonly property real cancelWidth: available * (emphasizeConfirm ? 2 : 3) / 5
    readonly property real confirmWidth: available - cancelWidth

    signal cancel()

    implicitHeight: Math.max(cancelButton.implicitHeight, confirmLoader.implicitHeight)
    implicitWidth: 320

    Button {
        id: cancelButton
        objectName: "cancelModalButton"
        width: bar.cancelWidth
        label: ComponentsContext.cl.cancel
        buttonType: ButtonType.ButtonType.outline
        action: function() { bar.cancel() }
    }
    ComponentSlot {
        id: confirmLoader
        fillWidth: true
        objectName: "confirmSlot"
        x: bar.cancelWidth + 16
        width: bar.confirmWidth
        sourceComponent: bar.confirm
    }
}
