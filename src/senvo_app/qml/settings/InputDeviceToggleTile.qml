pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.Data
import Senvo.App

// "Mikrofon": the microphone dictations record from; a click opens the picker.
SettingsTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc
    required property DictationBloc dictationBloc
    readonly property InputDevicesModel devices: dictationBloc.inputDevices
    // Counts the list's changes, so that the label follows reloads and renamed devices.
    property int revision: 0
    // The selected device's label; empty when the selected id is not in the list.
    readonly property string selectedLabel: {
        void revision
        const row = devices.indexOfId(dictationBloc.selectedInputDeviceId)
        return row >= 0 ? devices.get(row).label : ""
    }

    objectName: "inputDeviceTile"
    title: "Mikrofon"
    subtitle: "Dein aktuell ausgewähltes Mikrofon"
    showArrow: true
    trailing: Component {
        // At most 100 wide, so that a long device name never pushes the title aside.
        Item {
            implicitWidth: Math.min(value.implicitWidth, 100)
            implicitHeight: value.implicitHeight
            Label {
                id: value
                objectName: "inputDeviceValue"
                width: parent.width
                text: tile.selectedLabel.length > 0 ? tile.selectedLabel : "Standard"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.secondaryText
                font.pixelSize: 14
            }
        }
    }
    action: function() { tile.openSelectInputDeviceModal() }

    // The picker: the list follows every reload; choosing a device stores it, "Zurücksetzen"
    // goes back to the system's default microphone.
    function openSelectInputDeviceModal(): void {
        const stored = tile.appSettingsBloc.appSettings.inputDeviceId
        const initial = tile.devices.indexOfId(stored) >= 0 ? stored : ""
        Modals.show(tile, picker, { initialDeviceId: initial }, function(chosen) {
            if (typeof chosen === "string" && chosen.length > 0)
                tile.appSettingsBloc.setInputDeviceId(chosen)
        })
    }

    Connections {
        target: tile.devices
        function onRowsInserted() { ++tile.revision }
        function onRowsRemoved() { ++tile.revision }
        function onRowsMoved() { ++tile.revision }
        function onDataChanged() { ++tile.revision }
        function onModelReset() { ++tile.revision }
    }

    Component {
        id: picker
        Modal {
            id: modal
            property string initialDeviceId
            // Until the first reload answers, an empty list may only mean "not asked yet".
            property bool reloaded: false

            objectName: "inputDevicePicker"
            title: ComponentsContext.cl.select
            modalType: ModalType.ModalType.dialog
            // Opening the picker asks the system for its microphones again.
            Component.onCompleted: tile.dictationBloc.refreshInputDevices().then(() => modal.reloaded = true)

            BusyIndicator {
                objectName: "inputDevicePickerProgress"
                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                visible: !modal.reloaded && tile.devices.count === 0
                running: visible
            }
            Column {
                width: parent ? parent.width : 0
                Repeater {
                    model: tile.devices
                    delegate: Tile {
                        id: choice
                        required property string deviceId
                        required property string label
                        readonly property bool current: deviceId === modal.initialDeviceId

                        objectName: "inputDeviceChoice"
                        // One choice among several; the current one is checked (and has no action).
                        Accessible.role: Accessible.RadioButton
                        Accessible.checked: choice.current
                        width: parent ? parent.width : 0
                        tileColor: "transparent"
                        title: label
                        enabled: !current
                        trailing: Component {
                            LarkoIcon {
                                name: choice.current ? "success" : ""
                                size: 20
                                color: "#22A06B"
                            }
                        }
                        action: function() { modal.done(choice.deviceId) }
                    }
                }
            }
            Gap { size: 16 }

            actionBar: Component {
                ModalActionsBar {
                    Item { Layout.fillWidth: true }
                    Tappable {
                        objectName: "inputDeviceReset"
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 20
                        tooltip: ComponentsContext.cl.reset
                        action: function() {
                            tile.appSettingsBloc.setInputDeviceId("")
                            modal.dismiss()
                        }
                        LarkoIcon {
                            anchors.centerIn: parent
                            name: "restore"
                            size: 22
                            color: Theme.text
                        }
                    }
                    Tappable {
                        objectName: "inputDeviceRefresh"
                        implicitWidth: 40
                        implicitHeight: 40
                        radius: 20
                        tooltip: ComponentsContext.cl.refresh
                        action: function() { tile.dictationBloc.refreshInputDevices() }
                        LarkoIcon {
                            anchors.centerIn: parent
                            name: "refresh"
                            size: 22
                            color: Theme.text
                        }
                    }
                }
            }
        }
    }
}
