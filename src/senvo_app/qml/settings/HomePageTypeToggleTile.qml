pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.Data
import Senvo.App

// "Ansicht": the full or the compact home page, chosen in a picker.
SettingsTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc
    readonly property int homePageType: appSettingsBloc.appSettings.homePageType

    function typeName(type: int): string {
        return type === HomePageType.HomePageType.small ? "Kompakt" : "Standard"
    }

    objectName: "homePageTypeTile"
    title: "Ansicht"
    showArrow: true
    trailing: Component {
        Label {
            objectName: "homePageTypeValue"
            text: tile.typeName(tile.homePageType)
            color: Theme.secondaryText
            font.pixelSize: 14
        }
    }
    action: function() {
        Modals.show(tile, picker, { initialItem: tile.homePageType }, function(chosen) {
            if (chosen !== undefined && chosen !== null)
                tile.appSettingsBloc.setHomePageType(chosen)
        })
    }

    Component {
        id: picker
        SelectModal {
            objectName: "homePageTypePicker"
            title: "Ansicht auswählen"
            modalType: ModalType.ModalType.dialog
            selectType: SelectType.SelectType.direct
            items: [HomePageType.HomePageType.expanded, HomePageType.HomePageType.small]
            itemDelegate: Component {
                Tile {
                    id: choice
                    property var item
                    property var isSelected
                    property var initialSelection
                    property var tap
                    readonly property bool current: initialSelection !== undefined && initialSelection[0] === item

                    objectName: "homePageTypeChoice_" + tile.typeName(item)
                    // One choice among several; the current one is checked (and has no action).
                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: choice.current
                    title: tile.typeName(item)
                    subtitle: item === HomePageType.HomePageType.small ? "reduzierte Ansicht, platzsparend"
                                                                       : "volle Oberfläche"
                    enabled: !current
                    tileColor: "transparent"
                    trailing: Component {
                        LarkoIcon {
                            name: choice.current ? "check" : ""
                            size: 20
                            color: "#22A06B"
                        }
                    }
                    action: function() { choice.tap() }
                }
            }
        }
    }
}
