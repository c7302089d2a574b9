pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// A labelled button in one of the four ButtonTypes; disabled without an action.
Tappable {
    id: button

    property string label
    property string icon: ""
    property int buttonType: ButtonType.ButtonType.primary

    Accessible.name: tooltip.length > 0 ? tooltip : label

    // Icons and labels: the primary colour's own text colour on primary buttons (dark on the
    // dark theme's light blue), white on destructive ones and on every other button in the dark
    // theme.
    readonly property color foreground: buttonType === ButtonType.ButtonType.primary ? Theme.textOnPrimary
                                                                                     : plainForeground
    readonly property color plainForeground: Theme.isDark || buttonType === ButtonType.ButtonType.destructive
                                             ? "white" : "black"

    enabled: hasAction
    opacity: enabled ? 1 : 0.5
    radius: 8
    implicitHeight: 40
    implicitWidth: Math.max(64, row.implicitWidth + 32)
    backgroundColor: {
        switch (buttonType) {
        case ButtonType.ButtonType.primary: return Theme.primary
        case ButtonType.ButtonType.secondary: return Theme.secondaryContainer
        case ButtonType.ButtonType.destructive: return Theme.destructive
        default: return "transparent"
        }
    }
    borderColor: buttonType === ButtonType.ButtonType.outline ? Theme.outline : "transparent"
    borderWidth: buttonType === ButtonType.ButtonType.outline ? 1 : 0

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        LarkoIcon {
            objectName: "buttonIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: 18
            color: button.foreground
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.foreground
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
    }
}
