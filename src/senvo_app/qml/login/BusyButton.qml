pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// A form's submit button: while `busy` its icon gives way to a 24 × 24 progress indicator and
// it has no action, so neither a click nor the keyboard can submit twice.
Button {
    id: button

    property bool busy: false
    property string idleIcon: ""
    // False while there is nothing to submit.
    property bool canRun: true
    signal run()

    icon: busy ? "" : idleIcon
    action: busy || !canRun ? null : () => button.run()

    TextMetrics {
        id: labelMetrics
        font.pixelSize: 14
        font.weight: Font.DemiBold
        text: button.label
    }
    BusyIndicator {
        objectName: "busyIndicator"
        visible: button.busy
        running: button.busy
        width: 24
        height: 24
        padding: 0
        x: Math.max(4, (button.width - labelMetrics.advanceWidth) / 2 - width - 8)
        anchors.verticalCenter: parent.verticalCenter
    }
}
