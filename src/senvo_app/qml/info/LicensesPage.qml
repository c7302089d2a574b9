pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// Every library in the client with its licence, under the application's name. The list is the
// one the build wrote beside the binary; a click on a library shows its licence text.
DesktopContainer {
    id: page

    objectName: "licensesPage"
    title: "Lizenzen"

    LicenseCatalog {
        id: catalog
    }

    // Above the list rather than its header: Qt 6.4's ListView cannot create a bound header.
    Column {
        id: intro
        width: parent.width
        topPadding: 16
        bottomPadding: 12
        spacing: 4
        Label {
            objectName: "licensesApplicationName"
            x: 16
            text: catalog.applicationName.length > 0 ? catalog.applicationName : "Senvo"
            color: Theme.text
            font.pixelSize: 24
            font.bold: true
        }
        AppVersionText {
            x: 16
        }
        Label {
            objectName: "licensesIntro"
            x: 16
            width: parent.width - 32
            wrapMode: Text.Wrap
            color: Theme.secondaryText
            font.pixelSize: 13
            text: catalog.loaded
                  ? "Senvo verwendet diese Bibliotheken. Ein Klick zeigt die Lizenz."
                  : "Die Lizenzliste fehlt in dieser Installation."
        }
    }

    KeepFocusInView { flickable: list }

    ListView {
        id: list
        objectName: "licenseList"
        anchors.top: intro.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: catalog
        spacing: 4
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Tile {
            required property int index
            required property string name
            required property string version
            required property string libraries
            required property string licenseText

            objectName: "licenseEntry"
            x: 16
            width: list.width - 32
            topRadius: Theme.cardRadius
            bottomRadius: Theme.cardRadius
            title: name
            subtitle: libraries
            showArrow: true
            action: () => Navigator.openPage(page, detailPage, {
                windowActions: page.windowActions,
                title: name,
                version: version,
                licenseText: licenseText
            }, null)
        }
        footer: Item {
            width: list.width
            height: 16
        }
    }

    Component {
        id: detailPage
        LicenseDetailPage {}
    }
}
