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
    readonly property OutboxBloc outboxBloc: page.core.outboxBloc

    function unsentQuestion(count: int): string {
        return count === 1
                ? "1 Diktat ist noch nicht übertragen. Es bleibt auf diesem Gerät gespeichert und wird nach deiner nächsten Anmeldung gesendet."
                : count + " Diktate sind noch nicht übertragen. Sie bleiben auf diesem Gerät gespeichert und werden nach deiner nächsten Anmeldung gesendet."
    }

    // Dictations not sent yet stay in this account's outbox; the user hears of them first.
    function signOut(): void {
        const count = page.outboxBloc.pendingCount
        if (count === 0) {
            page.userBloc.signOut()
            return
        }
        const userBloc = page.userBloc
        Modals.confirm(page, page.unsentQuestion(count),
                       { actionType: ConfirmActionType.ConfirmActionType.destructive, icon: "logout", label: "Abmelden" },
                       function(confirmed) {
                           if (confirmed === true)
                               userBloc.signOut()
                       })
    }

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
                action: () => page.signOut()
            }
        }

        KeepFocusInView { flickable: scroller }
    }
}
