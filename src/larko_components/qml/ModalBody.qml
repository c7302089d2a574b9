pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components

// The page of a modal: title and close control, scrolling sections, a sticky action bar.
Item {
    id: body

    property string title
    property Component titleBuilder: null
    property Component actionBar: null
    // Emitted by the close control.
    signal closeRequested()
    default property alias sections: sectionColumn.data
    // What the layout needs in full; the modal frame caps it to the window.
    readonly property real contentHeight: layout.implicitHeight + 2 * 16
    implicitWidth: 480
    implicitHeight: contentHeight

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            id: headerRow
            Layout.fillWidth: true
            spacing: 8
            ComponentSlot {
                Layout.fillWidth: true
                fillWidth: true
                sourceComponent: body.titleBuilder ?? titleText
            }
            Tappable {
                objectName: "modalCloseButton"
                radius: 16
                implicitWidth: 32
                implicitHeight: 32
                tooltip: ComponentsContext.cl.close
                action: function() { body.closeRequested() }
                LarkoIcon {
                    anchors.centerIn: parent
                    name: "close"
                    size: 24
                    color: Theme.text
                }
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            contentHeight: sectionColumn.implicitHeight
            implicitHeight: sectionColumn.implicitHeight
            clip: true
            Column {
                id: sectionColumn
                width: scroll.availableWidth
                spacing: 12
            }
        }
        // A modal longer than the window scrolls to the control Tab reaches.
        KeepFocusInView { flickable: scroll.contentItem as Flickable }

        ComponentSlot {
            id: actionBarLoader
            fillWidth: true
            objectName: "modalActionBar"
            Layout.fillWidth: true
            active: body.actionBar !== null
            sourceComponent: body.actionBar
        }
    }

    Component {
        id: titleText
        Label {
            objectName: "modalTitle"
            text: body.title
            color: Theme.text
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.Wrap
        }
    }
}
