pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// Stands in for the home page until it is built: the signed-in header and the page's name.
Item {
    id: page

    required property AuthenticatedCore core
    required property AppCore appCore

    objectName: "homePage"

    HeaderBand {
        id: band
        AuthenticatedDesktopHeader {
            anchors.fill: parent
            core: page.core
            appCore: page.appCore
            pageState: NavigationPage.NavigationPage.Home
        }
    }
    Text {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: band.height / 2
        text: "Senvo"
        color: Theme.text
        font.pixelSize: 20
    }
}
