pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.Data
import Senvo.App

// "Hotkey": the dictation hotkey as a chip; a click records a new one in the setup modal.
SettingsTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc
    required property HotkeyBloc hotkeyBloc

    objectName: "hotkeyTile"
    title: "Hotkey"
    subtitle: "Der Hotkey für die Diktierfunktion"
    showArrow: true
    trailing: Component {
        LarkoGradientCard {
            Item {
                implicitWidth: chipRow.implicitWidth + 20
                implicitHeight: chipRow.implicitHeight + 12
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 6
                    Label {
                        objectName: "hotkeyChipText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: tile.hotkeyBloc.hotkeyText
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 12
                        font.bold: true
                    }
                    LarkoIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "edit"
                        size: 14
                        color: Theme.text
                    }
                }
            }
        }
    }
    action: function() {
        tile.openChangeHotkeysModal(function(hotkeys) {
            if (hotkeys !== undefined && hotkeys !== null)
                tile.appSettingsBloc.setHotkeys(hotkeys)
        })
    }

    // Records a new hotkey starting from the settings' one; onClosed gets the saved list of
    // logical-key ids, or undefined when the modal was closed without saving.
    function openChangeHotkeysModal(onClosed: var): void {
        Modals.showAdaptive(tile, [], hotkeyModal, { startHotkeys: tile.appSettingsBloc.appSettings.hotkeys },
                            onClosed)
    }

    Component {
        id: hotkeyModal
        ChangeHotkeysModal {}
    }
}
