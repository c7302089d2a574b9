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
    property list<Item> trailingActions
    default property alias body: bodyHolder.data

    PageHeader {
        id: header
        objectName: "pageHeader"
        width: parent.width
        z: 1
        title: page.title
        titleBuilder: page.titleBuilder
        blurSource: bodyHolder
        trailingActions: page.trailingActions
        onBack: function() {
            if (typeof page.backAction === "function")
                page.backAction()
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
