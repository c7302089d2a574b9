pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// The signed-in user's name and address; a click opens the account page.
Tappable {
    id: tile

    required property UserBloc userBloc
    required property NavigationBloc navigationBloc

    objectName: "accountTile"
    Accessible.role: Accessible.Button
    Accessible.name: userBloc.hasUser ? userBloc.user.name : "Loading user..."
    scaleOnPress: false
    radius: 8
    implicitHeight: row.implicitHeight + 24
    implicitWidth: row.implicitWidth + 32
    action: function() { tile.navigationBloc.changePage(NavigationPage.NavigationPage.Account) }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            radius: 32
            color: Theme.primaryContainer
            LarkoIcon {
                anchors.centerIn: parent
                name: "person"
                size: 32
                color: Theme.text
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "accountTileName"
                Layout.fillWidth: true
                text: tile.userBloc.hasUser ? tile.userBloc.user.name : "Loading user..."
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: 18
                font.bold: true
            }
            Label {
                objectName: "accountTileEmail"
                Layout.fillWidth: true
                visible: tile.userBloc.hasUser
                text: tile.userBloc.user.email
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.secondaryText
                font.pixelSize: 13
            }
        }
        LarkoIcon {
            name: "chevronRight"
            size: 18
            color: Theme.divider
        }
    }
}
