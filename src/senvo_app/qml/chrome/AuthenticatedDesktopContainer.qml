pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// The frame of the signed-in pages: the signed-in header for the page, then the kit's page
// container. The back action runs `backAction` when given, otherwise goes back in the
// navigation.
Item {
    id: container

    required property AuthenticatedCore core
    required property AppCore appCore
    property string title
    // The page this frame stands on (a NavigationPage), or -1.
    property int pageState: -1
    property var backAction: null
    property alias trailingActions: page.trailingActions
    default property alias body: page.body

    HeaderBand {
        id: band
        AuthenticatedDesktopHeader {
            anchors.fill: parent
            core: container.core
            appCore: container.appCore
            pageState: container.pageState
        }
    }

    PageContainer {
        id: page
        objectName: "pageContainer"
        anchors.top: band.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        title: container.title
        backAction: () => {
            const back = container.backAction
            if (typeof back === "function")
                back()
            else
                container.core.navigationBloc.goBack()
        }
    }
}
