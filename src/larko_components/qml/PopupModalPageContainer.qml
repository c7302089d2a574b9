pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// The page frame inside an adaptive modal: a round close button at the start, the title
// centred, the body below.
Rectangle {
    id: container

    property string title
    property int titlePixelSize: 18
    property bool titleBold: false
    default property alias body: bodyHolder.data

    color: Theme.isDark ? "black" : "white"
    radius: 16

    Item {
        id: headerRow
        width: parent.width
        height: 56

        Tappable {
            objectName: "popupModalClose"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            implicitHeight: 32
            radius: 16
            backgroundColor: Theme.secondaryContainer
            tooltip: ComponentsContext.cl.close
            action: function() { Modals.closeEnclosing(container, undefined) }
            LarkoIcon {
                anchors.centerIn: parent
                name: "close"
                size: 18
                color: Theme.text
            }
        }
        Label {
            anchors.centerIn: parent
            width: parent.width - 2 * 56
            horizontalAlignment: Text.AlignHCenter
            text: container.title
            color: Theme.text
            font.pixelSize: container.titlePixelSize
            font.bold: container.titleBold
            // A long title in a narrow window gets smaller before it loses its end.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 13
            elide: Text.ElideRight
        }
    }

    Item {
        id: bodyHolder
        anchors.top: headerRow.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
