pragma Singleton
import QtQuick
import QtQuick.Controls
import Larko.Components

// The one way from the settings to the information pages: kind is "tos", "privacy", "imprint",
// "about", "licenses" or "log".
QtObject {
    id: pages

    function openInformationPage(context: Item, kind: string): void {
        Navigator.openPage(context, pages.plainPage, { kind: kind }, null)
    }

    // A page with the document's title and a way back, where the document itself is not built in.
    property Component plainPage: Component {
        PageContainer {
            id: page
            property string kind
            objectName: "informationPage"
            title: ({ tos: "Nutzungsbedingungen", privacy: "Datenschutzerklärung", imprint: "Impressum",
                      about: "Über uns", licenses: "Lizenzen", log: "Erweiterte Einstellungen" })[page.kind] ?? ""
            Rectangle {
                anchors.fill: parent
                color: Theme.background
            }
        }
    }
}
