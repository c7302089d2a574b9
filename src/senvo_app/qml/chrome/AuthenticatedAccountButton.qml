pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// The account button of the signed-in header: the user's name in one line, cut with an
// ellipsis when the header is short of room, "???" while no user is known. Opens the account
// page, or goes back from it.
HeaderTappable {
    id: button

    required property NavigationBloc navigationBloc
    required property UserBloc userBloc
    // The room the header leaves it; the name is cut to fit.
    property real maximumWidth: naturalWidth

    readonly property real naturalWidth: 8 + icon.width + 6 + name.implicitWidth + 8

    objectName: "accountButton"
    tooltip: "Account"
    implicitWidth: naturalWidth
    width: Math.min(naturalWidth, maximumWidth)
    action: () => {
        if (button.navigationBloc.page === NavigationPage.NavigationPage.Account)
            button.navigationBloc.goBack()
        else
            button.navigationBloc.changePage(NavigationPage.NavigationPage.Account)
    }

    HeaderIcon {
        id: icon
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        name: "account"
        color: button.foreground
    }
    Text {
        id: name
        objectName: "accountName"
        x: icon.x + icon.width + 6
        width: Math.max(0, button.width - x - 8)
        anchors.verticalCenter: parent.verticalCenter
        text: button.userBloc.hasUser ? button.userBloc.user.name : "???"
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 13
        color: button.foreground
    }
}
