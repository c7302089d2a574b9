pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// The window's own title bar, 36 high: logo and name, the trailing content in the free width,
// the optional settings button, minimise and close. A drag anywhere on it moves the window.
WindowDragArea {
    id: header

    property bool dark: Theme.isDark
    // Runs on a click on the logo; without it the logo is inert and shows no tooltip.
    property var logoAction: null
    property var settingsAction: null
    property alias trailingContent: trailing.data

    readonly property color foreground: dark ? "white" : "black"

    objectName: "desktopHeader"
    implicitHeight: 36
    height: 36

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 4

        SimpleTappable {
            id: logoButton
            objectName: "logoButton"
            anchors.verticalCenter: parent.verticalCenter
            width: logoRow.implicitWidth + 12
            height: 32
            radius: 8
            action: header.logoAction
            // Without an action the logo takes no press, so a drag may start on it too.
            enabled: hasAction
            tooltip: hasAction ? "Zur Startseite" : ""
            Accessible.role: hasAction ? Accessible.Button : Accessible.StaticText
            Accessible.name: hasAction ? tooltip : "Senvo"

            ToolTip.visible: false
            ToolTip {
                objectName: "headerTooltip"
                parent: logoButton
                text: logoButton.tooltip
                visible: logoButton.tooltip.length > 0 && logoButton.hovered
                delay: 250
                y: logoButton.height + 4
            }

            Row {
                id: logoRow
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                AppLogo {
                    radius: 10
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Senvo"
                    // Pixels, as the kit sizes its texts: in points the name takes the room the
                    // compact window's trailing buttons need.
                    font.pixelSize: 16
                    font.bold: true
                    color: header.foreground
                }
            }
        }

        Item {
            id: trailing
            objectName: "headerTrailing"
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - logoButton.width - buttons.width - 2 * row.spacing
            height: 32
            // What does not fit is cut here rather than drawn over the logo.
            clip: true
        }

        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            HeaderTappable {
                objectName: "settingsButton"
                visible: typeof header.settingsAction === "function"
                width: 32
                dark: header.dark
                tooltip: "Einstellungen"
                action: header.settingsAction
                HeaderIcon {
                    anchors.centerIn: parent
                    name: "settings"
                    color: header.foreground
                }
            }
            HeaderTappable {
                objectName: "minimizeButton"
                width: 32
                dark: header.dark
                tooltip: "Minimize"
                action: () => header.windowActions.minimize()
                HeaderIcon {
                    anchors.centerIn: parent
                    name: "minimize"
                    color: header.foreground
                }
            }
            HeaderTappable {
                objectName: "closeButton"
                width: 32
                dark: header.dark
                tooltip: "Close"
                action: () => header.windowActions.close()
                HeaderIcon {
                    anchors.centerIn: parent
                    name: "close"
                    color: header.foreground
                }
            }
        }
    }
}
