import QtQuick
import Larko.Components
import Senvo.App

// The page switcher of the signed-in app. The pages come with the signed-in screens; until
// then it shows which page and which dictation status the controllers hold.
Item {
    id: pages

    required property NavigationBloc navigationBloc
    required property DictationBloc dictationBloc

    objectName: "signedInPages"

    readonly property int page: navigationBloc.page
    readonly property int dictationStatus: dictationBloc.status

    Text {
        anchors.centerIn: parent
        text: pages.page === NavigationPage.NavigationPage.Home ? "Senvo" : ""
        color: Theme.text
        font.pixelSize: 20
    }
}
