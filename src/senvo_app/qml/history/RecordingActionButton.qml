pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components

// A small rounded pill of the history's action row: icon before label.
Tappable {
    id: pill

    property string icon
    property string text

    radius: height / 2
    backgroundColor: Theme.card
    borderColor: Theme.divider
    borderWidth: 1
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10

    Accessible.name: pill.text

    // Tab and Backtab: the row decides where they lead (Qt would only go round the row's popup).
    signal tabbed(int step)
    Keys.onTabPressed: (event) => {
        event.accepted = true
        pill.tabbed(1)
    }
    Keys.onBacktabPressed: (event) => {
        event.accepted = true
        pill.tabbed(-1)
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        LarkoIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: pill.icon
            size: 16
            color: Theme.text
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 13
        }
    }
}
