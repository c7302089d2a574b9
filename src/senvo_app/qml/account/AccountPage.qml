pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// Who is signed in and the current session; refreshes the user data and signs out.
AuthenticatedDesktopContainer {
    id: page

    readonly property UserBloc userBloc: page.core.userBloc

    objectName: "accountPage"
    title: "Account"

    trailingActions: PageHeaderSymbolAction {
        objectName: "accountRefreshButton"
        icon: "refresh"
        tooltip: ComponentsContext.cl.refresh
        action: () => page.userBloc.refreshWithConfirmation()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 32, 600)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 8

            BusyIndicator {
                objectName: "accountUserProgress"
                Layout.alignment: Qt.AlignHCenter
                visible: !page.userBloc.hasUser
                running: visible
            }
            SectionHeader {
                visible: page.userBloc.hasUser
                text: "Details"
            }
            TileCard {
                objectName: "accountNameTile"
                Layout.fillWidth: true
                visible: page.userBloc.hasUser
                title: "Name"
                trailingText: page.userBloc.user.name
            }
            TileCard {
                objectName: "accountEmailTile"
                Layout.fillWidth: true
                visible: page.userBloc.hasUser
                title: "E-Mail"
                trailingText: page.userBloc.user.email
            }

            Gap {
                size: 8
            }
            BusyIndicator {
                objectName: "accountSessionProgress"
                Layout.alignment: Qt.AlignHCenter
                visible: !page.userBloc.hasSession
                running: visible
            }
            SectionHeader {
                visible: page.userBloc.hasSession
                text: "Aktuelle Session"
            }
            TileCard {
                objectName: "accountSessionIdTile"
                Layout.fillWidth: true
                visible: page.userBloc.hasSession
                title: "ID"
                trailingText: page.userBloc.session.id
            }
            TileCard {
                objectName: "accountSessionExpiryTile"
                Layout.fillWidth: true
                visible: page.userBloc.hasSession
                title: "Gültig bis"
                trailingText: page.userBloc.session.expiresAtText
            }

            Gap {
                size: 8
            }
            Button {
                objectName: "signOutButton"
                Layout.fillWidth: true
                label: "Abmelden"
                icon: "logout"
                buttonType: ButtonType.ButtonType.outline
                // The signed-in app, this page included, is replaced by the login app.
                action: () => page.userBloc.signOut()
            }
        }
    }
}
