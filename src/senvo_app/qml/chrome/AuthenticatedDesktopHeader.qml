pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// The header of every signed-in page: feedback and account at the end of the free width, the
// settings button opening the settings page, and the logo leading home.
DesktopHeader {
    id: header

    required property AuthenticatedCore core
    required property AppCore appCore
    // The page this header stands on (a NavigationPage), or -1.
    property int pageState: -1

    readonly property NavigationBloc navigationBloc: core.navigationBloc

    windowActions: appCore.window
    logoAction: () => header.navigationBloc.changePage(NavigationPage.NavigationPage.Home)
    settingsAction: () => header.navigationBloc.changePage(NavigationPage.NavigationPage.Settings)

    trailingContent: Row {
        id: trailingRow
        anchors.right: parent ? parent.right : undefined
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
        spacing: 4
        layoutDirection: Qt.LeftToRight

        HeaderTappable {
            id: feedbackButton
            objectName: "feedbackButton"
            width: 32
            dark: header.dark
            tooltip: "Feedback"
            action: () => {
                if (header.pageState === NavigationPage.NavigationPage.Feedback)
                    header.navigationBloc.goBack()
                else
                    header.navigationBloc.changePage(NavigationPage.NavigationPage.Feedback)
            }
            HeaderIcon {
                anchors.centerIn: parent
                name: "feedback"
                color: header.foreground
            }
        }
        AuthenticatedAccountButton {
            navigationBloc: header.navigationBloc
            userBloc: header.core.userBloc
            dark: header.dark
            maximumWidth: Math.max(32, (trailingRow.parent ? trailingRow.parent.width : 0)
                                   - feedbackButton.width - trailingRow.spacing)
        }
    }
}
