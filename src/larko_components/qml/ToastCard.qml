pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components

// One toast: a translucent card in the colour of its type, white title, optional subtitle, and
// for an auto-close toast a bar that empties over its time. A click closes it.
Rectangle {
    id: card

    required property int toastId
    required property string title
    required property var subtitle
    required property int toastType
    required property int autoCloseMs
    required property var actionLabels

    readonly property color accent: {
        switch (toastType) {
        case ToastType.ToastType.success: return "#16A34A"
        case ToastType.ToastType.warning: return "#FE6100"
        case ToastType.ToastType.error: return "#DC2626"
        default: return "#2563EB"
        }
    }
    readonly property string iconName: ["success", "info", "warning", "error"][toastType] ?? "info"
    readonly property bool hasSubtitle: typeof subtitle === "string" && subtitle.length > 0
    property real remaining: 1

    objectName: "toast_" + toastId
    implicitHeight: layout.implicitHeight + 24
    radius: 20
    color: Theme.withAlpha(accent, 0.8)
    border.color: Theme.withAlpha(accent, 0.9)
    border.width: 1.2

    // The toast's time runs from here, when it is first on screen, together with its bar.
    Component.onCompleted: ToastCenter.startCountdown(toastId)

    NumberAnimation {
        target: card
        property: "remaining"
        running: card.autoCloseMs > 0
        from: 1
        to: 0
        duration: card.autoCloseMs
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 12
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            LarkoIcon {
                Layout.alignment: Qt.AlignTop
                name: card.iconName
                size: 22
                color: "white"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "toastTitle"
                    Layout.fillWidth: true
                    text: card.title
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "toastSubtitle"
                    Layout.fillWidth: true
                    visible: card.hasSubtitle
                    text: card.hasSubtitle ? card.subtitle : ""
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }

        Row {
            Layout.alignment: Qt.AlignRight
            visible: card.actionLabels.length > 0
            spacing: 8

            Repeater {
                model: card.actionLabels
                delegate: Tappable {
                    id: actionButton
                    required property string modelData
                    required property int index
                    objectName: index === 0 ? "toastAction" : "toastAction" + index
                    implicitWidth: actionText.implicitWidth + 24
                    implicitHeight: 30
                    radius: 15
                    borderColor: "white"
                    borderWidth: 1
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData
                    action: function() { ToastCenter.runAction(card.toastId, actionButton.index) }
                    Label {
                        id: actionText
                        anchors.centerIn: parent
                        text: actionButton.modelData
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        Rectangle {
            objectName: "toastProgress"
            Layout.fillWidth: true
            visible: card.autoCloseMs > 0
            implicitHeight: 4
            radius: 2
            color: Theme.withAlpha(card.accent, 0.2)
            Rectangle {
                objectName: "toastProgressBar"
                width: parent.width * card.remaining
                height: parent.height
                radius: 2
                color: Theme.withAlpha(card.accent, 0.9)
            }
        }
    }

    TapHandler {
        onTapped: ToastCenter.dismiss(card.toastId)
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
