import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// The notice under the registration form, with links to the terms of use and the privacy policy.
Label {
    id: notice

    objectName: "legalRegisterText"
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.StyledText
    color: Theme.secondaryText
    linkColor: Theme.isDark ? "#60A5FA" : "#1E63E9"
    font.pixelSize: 12
    text: "Mit der Registrierung stimmst du unseren <a href=\"tos\">Nutzungsbedingungen</a> und unserer <a href=\"privacy\">Datenschutzerklärung</a> zu."
    Accessible.name: "Mit der Registrierung stimmst du unseren Nutzungsbedingungen und unserer Datenschutzerklärung zu."
    onLinkActivated: link => InformationPages.open(notice, link)

    HoverHandler {
        cursorShape: notice.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
