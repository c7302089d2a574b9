pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components

// A boxed notice with an icon, in the primary or the destructive style.
Rectangle {
    id: alert

    property string title
    property string subtitle: ""
    property int alertStyle: AlertStyle.AlertStyle.primary

    readonly property color accent: alertStyle === AlertStyle.AlertStyle.destructive ? Theme.destructive : Theme.primary
    readonly property color foreground: alertStyle === AlertStyle.AlertStyle.destructive
                                        ? Theme.errorText : Theme.text

    implicitWidth: 320
    implicitHeight: layout.implicitHeight + 24
    radius: 8
    color: Theme.withAlpha(accent, 0.12)
    border.width: 1
    border.color: Theme.withAlpha(accent, 0.6)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12
        LarkoIcon {
            Layout.alignment: Qt.AlignTop
            name: alert.alertStyle === AlertStyle.AlertStyle.destructive ? "error" : "info"
            size: 20
            color: alert.foreground
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: alert.title
                // Texts from outside (a backend's error) are never read as markup.
                textFormat: Text.PlainText
                color: alert.foreground
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Label {
                objectName: "alertSubtitle"
                Layout.fillWidth: true
                visible: alert.subtitle.length > 0
                text: alert.subtitle
                textFormat: Text.PlainText
                color: alert.foreground
                opacity: 0.8
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
