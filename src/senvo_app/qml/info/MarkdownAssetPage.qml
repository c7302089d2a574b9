pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// A markdown document of the client's assets under the window's title bar. A progress
// indicator stands until the text is there, and stays when the document cannot be read.
DesktopContainer {
    id: page

    // Builds the page title.
    required property var titleBuilder
    // Where the document lies in the assets, e.g. "assets/tos.md".
    required property string assetPath

    objectName: "markdownAssetPage"
    title: page.buildTitle()

    function buildTitle(): string {
        const builder = page.titleBuilder
        return typeof builder === "function" ? builder() : ""
    }

    MarkdownAsset {
        id: asset
        assetPath: page.assetPath
    }

    BusyIndicator {
        objectName: "documentProgress"
        anchors.centerIn: parent
        running: !asset.loaded
        visible: running
    }

    Flickable {
        id: scroller
        objectName: "documentScroller"
        anchors.fill: parent
        visible: asset.loaded
        clip: true
        contentWidth: width
        contentHeight: column.height
        // Scrollable also when the document fits.
        boundsBehavior: Flickable.DragOverBounds
        flickableDirection: Flickable.VerticalFlick
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: scroller.width
            topPadding: 16
            bottomPadding: 16

            MarkdownText {
                objectName: "documentText"
                x: 16
                width: Math.min(800, column.width - 32)
                markdownText: asset.text
            }
        }
    }
}
