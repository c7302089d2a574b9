pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Larko.Components

// The navigation bar of a page: back button, one-line title, trailing actions, a hairline
// border and a blurred background of what lies below it. Qt Quick's software renderer draws no
// shader effects, so there the background is plain and opaque instead of blurred.
Item {
    id: header

    readonly property bool blurs: blurSource !== null
                                  && GraphicsInfo.api !== GraphicsInfo.Software

    property string title
    property Component titleBuilder: null
    // Emitted by the back button.
    signal back()
    // What the background blurs.
    property Item blurSource: null
    default property alias trailingActions: trailingRow.data

    implicitHeight: 52

    ShaderEffectSource {
        id: snapshot
        anchors.fill: parent
        visible: false
        sourceItem: header.blurs ? header.blurSource : null
        sourceRect: Qt.rect(0, 0, header.width, header.height)
        live: header.blurs
    }
    FastBlur {
        anchors.fill: parent
        source: snapshot
        radius: 32
        visible: header.blurs
    }
    Rectangle {
        anchors.fill: parent
        color: header.blurs || header.blurSource === null ? Theme.withAlpha(Theme.background, 0.8)
                                                          : Theme.background
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 4

        PageHeaderSymbolAction {
            objectName: "pageHeaderBack"
            icon: "back"
            tooltip: ""
            Accessible.name: ComponentsContext.cl.back
            action: function() { header.back() }
        }
        ComponentSlot {
            Layout.fillWidth: true
            fillWidth: true
            sourceComponent: header.titleBuilder ?? titleText
        }
        Row {
            id: trailingRow
            spacing: 4
        }
    }

    Component {
        id: titleText
        Label {
            objectName: "pageHeaderTitle"
            text: header.title
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
