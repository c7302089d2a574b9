pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Larko.Utils
import Larko.Components

// Every component of the kit on one scrolling page.
Window {
    id: galleryWindow

    property string brightnessName: "light"
    property string language: "de"
    property var openModal: null

    function openConfirmModal(): void {
        galleryWindow.openModal = Modals.confirm(app, "Soll diese Aufzeichnung wirklich gelöscht werden?",
                                                 ComponentsContext.deleteAction(), function(result) {})
    }
    // Every text of the kit in one line.
    function kitTexts(): string {
        const cl = ComponentsContext.cl
        return cl.close + " · " + cl.confirmAction + " · " + cl.deleteLabel + " · " + cl.select + " · "
               + cl.cancel + " · " + cl.done + " · " + cl.refresh + " · " + cl.reset
    }
    function closeModals(): void {
        if (galleryWindow.openModal)
            galleryWindow.openModal.close()
        galleryWindow.openModal = null
    }

    width: 1000
    height: 1250
    visible: true
    color: Theme.background

    App {
        id: app
        anchors.fill: parent
        brightness: galleryWindow.brightnessName === "dark" ? Brightness.Brightness.dark : Brightness.Brightness.light
        locale: galleryWindow.language
        home: galleryPage
    }

    ToastOverlay {
        anchors.fill: parent
    }

    Component {
        id: galleryPage
        PageContainer {
            title: "Larko Components – " + galleryWindow.brightnessName + " / " + ComponentsContext.languageCode
            backAction: function() {}
            trailingActions: [
                PageHeaderSymbolAction { icon: "refresh"; tooltip: ComponentsContext.cl.refresh; action: function() {} }
            ]

            Flickable {
                anchors.fill: parent
                contentHeight: column.implicitHeight + 32
                clip: true

                SliverColumn {
                    id: column
                    width: parent.width
                    y: 8
                    spacing: 12

                    SectionHeaderWithActions {
                        width: parent.width
                        text: "Buttons"
                        TappableChip { icon: "link"; text: "Chip"; action: function() {} }
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        Button { label: "Primary"; icon: "check"; buttonType: ButtonType.ButtonType.primary; action: function() {} }
                        Button { label: "Secondary"; icon: "plus"; buttonType: ButtonType.ButtonType.secondary; action: function() {} }
                        Button { label: "Outline"; icon: "refresh"; buttonType: ButtonType.ButtonType.outline; action: function() {} }
                        Button { label: ComponentsContext.cl.deleteLabel; icon: "delete"; buttonType: ButtonType.ButtonType.destructive; action: function() {} }
                        Button { label: "Disabled"; buttonType: ButtonType.ButtonType.primary }
                    }

                    SectionHeader { text: "Tiles" }
                    Column {
                        width: parent.width
                        Tile {
                            width: parent.width
                            title: "Tile with arrow"
                            subtitle: "Subtitle text"
                            showArrow: true
                            topRadius: 8
                            action: function() {}
                            leading: Component { LarkoIcon { name: "info"; color: Theme.primary } }
                        }
                        SwitchTile {
                            id: switchTile
                            width: parent.width
                            title: "SwitchTile"
                            subtitle: "Der Schalter selbst nimmt keine Klicks"
                            value: true
                            onChange: function(v) { switchTile.value = v }
                        }
                        Tile {
                            width: parent.width
                            title: "Disabled tile"
                            showArrow: true
                            enabled: false
                            bottomRadius: 8
                        }
                    }
                    TileCard { width: parent.width; title: "TileCard"; trailingText: "Trailing" }
                    TileGradientCard {
                        width: parent.width
                        title: "TileGradientCard"
                        showArrow: true
                        action: function() {}
                        subtitleView: Component { Label { text: "A subtitle view"; color: Theme.secondaryText } }
                    }

                    SectionHeader { text: "Alerts" }
                    Alert { width: parent.width; title: "Primary alert"; subtitle: "With a subtitle"; alertStyle: AlertStyle.AlertStyle.primary }
                    Alert { width: parent.width; title: "Destructive alert"; alertStyle: AlertStyle.AlertStyle.destructive }

                    SectionHeader { text: "Text fields" }
                    RowLayout {
                        width: parent.width
                        spacing: 16
                        StyledTextfield { Layout.fillWidth: true; label: "E-Mail"; hint: "name@example.com" }
                        StyledTextfield { Layout.fillWidth: true; label: "Passwort"; obscure: true; text: "geheim" }
                    }
                    StyledTextfield { width: parent.width; label: "Feedback"; hint: "Mehrzeilig"; minLines: 3; maxLines: 5 }

                    SectionHeader { text: "Kit texts" }
                    Label {
                        color: Theme.text
                        text: galleryWindow.kitTexts()
                    }
                    Label {
                        color: Theme.text
                        text: ComponentsContext.buildDateTimeText(new Date(2026, 2, 5, 14, 7), "dd. MMMM yyyy, HH:mm")
                              + "   " + ComponentsContext.buildDateTimeText(new Date(2026, 2, 5, 14, 7), "dd.MM.yyyy HH:mm")
                    }
                    AppVersionText {}

                    SectionHeader { text: "Markdown" }
                    MarkdownText {
                        width: parent.width
                        markdownText: "**Senvo** hält jede Diktat-Sitzung fest. [Mehr erfahren](https://example.com)"
                    }

                    SectionHeader { text: "Action bars" }
                    CancelConfirmModalActionsBar {
                        width: parent.width
                        onCancel: function() {}
                        confirm: Component { Button { label: "OK"; action: function() {} } }
                    }
                    OkModalActionsBar { width: parent.width; label: ComponentsContext.cl.select; okEnabled: false; onOk: function() {} }

                    SectionHeader { text: "Lists" }
                    SliverBodyListItems {
                        width: parent.width
                        items: ["Erste", "Zweite", "Dritte"]
                        reverse: true
                        spacingBelow: 4
                        delegate: Component {
                            TileCard { property var item; property int index; title: item; trailingText: "#" + index }
                        }
                    }
                }
            }
        }
    }
}
