pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components

// A list row: leading view, title and subtitle, trailing view and an optional chevron. The action
// runs on a click only while the tile is enabled.
Tappable {
    id: tile

    property Component leading: null
    property string title
    property string subtitle: ""
    property Component trailing: null
    // A view in place of the subtitle text.
    property Component subtitleView: null
    property bool showArrow: false
    property int controlAffinity: TileControlAffinity.TileControlAffinity.trailing
    property real topRadius: 0
    property real bottomRadius: 0
    property color tileColor: Theme.card

    Accessible.name: tooltip.length > 0 ? tooltip : title

    scaleOnPress: false
    radius: Math.min(topRadius, bottomRadius)
    implicitHeight: Math.max(52, layout.implicitHeight + 16)
    implicitWidth: layout.implicitWidth + 32

    RoundedRect {
        anchors.fill: parent
        color: tile.tileColor
        topRadius: tile.topRadius
        bottomRadius: tile.bottomRadius
    }

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        ComponentSlot {
            active: tile.leading !== null
            sourceComponent: tile.leading
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                // Titles may be outside text (device names): never read as markup.
                textFormat: Text.PlainText
                color: Theme.text
                opacity: tile.enabled ? 1 : 0.5
                font.pixelSize: 15
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: tile.subtitle.length > 0
                text: tile.subtitle
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            ComponentSlot {
                Layout.fillWidth: true
                fillWidth: true
                active: tile.subtitleView !== null
                visible: active
                sourceComponent: tile.subtitleView
            }
        }
        ComponentSlot {
            objectName: "tileTrailing"
            active: tile.trailing !== null
            sourceComponent: tile.trailing
            Layout.alignment: Qt.AlignVCenter
        }
        LarkoIcon {
            objectName: "tileArrow"
            visible: tile.showArrow
            name: "chevronRight"
            size: 18
            color: Theme.divider
            opacity: tile.enabled ? 1 : 0.5
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
