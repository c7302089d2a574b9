pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// The frame of a page: header above, body below. The back button runs `backAction` when there
// is one and otherwise leaves the page.
Item {
    id: page

    property string title
    property Component titleBuilder: null
    property var backAction: null
    property alias trailingActions: header.trailingActions
    default property alias body: bodyHolder.data

    PageHeader {
        id: header
        objectName: "pageHeader"
        width: parent.width
        z: 1
        title: page.title
        titleBuilder: page.titleBuilder
        blurSource: bodyHolder
        onBack: {
            const backAction = page.backAction
            if (typeof backAction === "function")
                backAction()
            else
                Navigator.closePage(page, undefined)
        }
    }

    Item {
        id: bodyHolder
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
