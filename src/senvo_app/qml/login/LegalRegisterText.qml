pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// The notice under the registration form, with links to the terms of use and the privacy policy.
// The pointer uses the links in the text; the keyboard and assistive technology use the two link
// controls after it (Qt's own link elements of a text offer neither a Tab stop nor an action),
// and the link that has the keyboard focus shows in bold.
Label {
    id: notice

    readonly property string sentence: "Mit der Registrierung stimmst du unseren Nutzungsbedingungen und unserer Datenschutzerklärung zu."

    function anchor(link: NoticeLink): string {
        const title = link.activeFocus ? "<b>" + link.title + "</b>" : link.title
        return "<a href=\"" + link.kind + "\">" + title + "</a>"
    }

    objectName: "legalRegisterText"
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.StyledText
    color: Theme.secondaryText
    linkColor: Theme.isDark ? "#60A5FA" : "#1E63E9"
    font.pixelSize: 12
    text: "Mit der Registrierung stimmst du unseren " + anchor(termsLink) + " und unserer "
          + anchor(privacyLink) + " zu."
    // Read as the sentence below, without the text's inert link elements.
    Accessible.ignored: true
    onLinkActivated: link => InformationPages.open(notice, link)

    HoverHandler {
        cursorShape: notice.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    Item {
        anchors.fill: parent
        Accessible.role: Accessible.StaticText
        Accessible.name: notice.sentence
    }
    NoticeLink {
        id: termsLink
        objectName: "legalTermsLink"
        kind: "tos"
        title: "Nutzungsbedingungen"
        onFollowed: InformationPages.open(notice, termsLink.kind)
    }
    NoticeLink {
        id: privacyLink
        objectName: "legalPrivacyLink"
        kind: "privacy"
        title: "Datenschutzerklärung"
        onFollowed: InformationPages.open(notice, privacyLink.kind)
    }

    component NoticeLink: Item {
        id: link
        required property string kind
        required property string title

        signal followed()

        anchors.fill: parent
        activeFocusOnTab: true
        Accessible.role: Accessible.Link
        Accessible.name: link.title
        Accessible.focusable: true
        Accessible.onPressAction: link.followed()
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                link.followed()
            }
        }
    }
}
