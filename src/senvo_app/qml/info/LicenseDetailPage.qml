pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// The licence text of one library, selectable, under the window's title bar.
DesktopContainer {
    id: page

    property string version
    property string licenseText

    objectName: "licenseDetailPage"

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width
            padding: 16
            spacing: 12
            Label {
                text: page.version
                color: Theme.secondaryText
                font.pixelSize: 13
                textFormat: Text.PlainText
            }
            TextEdit {
                objectName: "licenseText"
                width: column.width - 32
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                textFormat: TextEdit.PlainText
                color: Theme.text
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.text
                font.pixelSize: 12
                font.family: "monospace"
                text: page.licenseText
            }
        }
    }
}
