import QtQuick
import QtQuick.Controls
import Larko.Utils
import Larko.Components

// Markdown, slightly enlarged, with links in the theme's primary colour. A link opens in the
// system's handler only when it is a web page or a mail address; any other target does nothing.
Label {
    id: markdown

    property string markdownText
    readonly property real textScale: 1.2

    signal linkOpened(string link)

    text: MarkdownFormat.toRichText(markdownText, linkColor)
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    color: Theme.text
    linkColor: Theme.primary
    font.pixelSize: Math.round(14 * textScale)
    onLinkActivated: (link) => {
        if (Routing.launchDocumentLink(link))
            markdown.linkOpened(link)
    }

    HoverHandler {
        cursorShape: markdown.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
