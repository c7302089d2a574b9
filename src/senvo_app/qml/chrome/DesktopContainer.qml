pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// A page frame: the header band, then the kit's page container with the title, the back
// action and the body, filling the rest.
Item {
    id: container

    required property WindowActions windowActions
    property string title
    property var backAction: null
    property var settingsAction: null
    property var logoAction: null
    default property alias body: page.body

    HeaderBand {
        id: band
        DesktopHeader {
            anchors.fill: parent
            windowActions: container.windowActions
            settingsAction: container.settingsAction
            logoAction: container.logoAction
        }
    }

    PageContainer {
        id: page
        objectName: "pageContainer"
        anchors.top: band.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        title: container.title
        backAction: container.backAction
    }
}
