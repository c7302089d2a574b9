import QtQuick
import QtQuick.Controls
import Larko.Utils
import Larko.Components

// Markdown, slightly enlarged; a link opens in the system's handler unless its target is empty.
Label {
    id: markdown

    property string markdownText
    readonly property real textScale: 1.2

    signal linkOpened(string link)

    text: markdownText
    textFormat: Text.MarkdownText
    wrapMode: Text.Wrap
    color: Theme.text
    linkColor: Theme.primary
    font.pixelSize: Math.round(14 * textScale)
    onLinkActivated: (link) => {
        if (link.length === 0)
            return
        Routing.launchUrl(link)
        markdown.linkOpened(link)
    }

    HoverHandler {
        cursorShape: markdown.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
