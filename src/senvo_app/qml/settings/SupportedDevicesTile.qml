pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// "Diktiergerät": whether a supported dictation microphone is plugged in.
SettingsTile {
    id: tile

    required property HidBloc hidBloc
    readonly property bool connected: hidBloc.supportedDevices.hasConnectedDevice

    objectName: "supportedDevicesTile"
    title: "Diktiergerät"
    subtitle: connected ? "Bereit zum Diktieren" : "Kein unterstütztes Diktiergerät erkannt"
    trailing: tile.connected ? deviceChip : noDevice

    Component {
        id: deviceChip
        Rectangle {
            objectName: "connectedDeviceChip"
            implicitWidth: chipRow.implicitWidth + 16
            implicitHeight: chipRow.implicitHeight + 8
            radius: 8
            color: Theme.withAlpha("#9E9E9E", 0.25)
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 4
                LarkoIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "success"
                    size: 14
                    color: "#22A06B"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: tile.hidBloc.supportedDevices.connectedDeviceName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 12
                    font.bold: true
                }
            }
        }
    }
    Component {
        id: noDevice
        LarkoIcon {
            objectName: "noDeviceIcon"
            name: "microphoneOff"
            size: 20
            color: "#9E9E9E"
        }
    }
}
