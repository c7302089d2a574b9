pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// The hotkey setup modal's page: records a new hotkey from the keys pressed while it listens,
// shows it, and closes with it on "Save". Listens from the start; a click on the card stops
// and resumes listening. Shown through Modals.showAdaptive with `startHotkeys` (logical-key ids).
PopupModalPageContainer {
    id: modal

    // The hotkey to start from; set once by the modal that shows this page.
    property var startHotkeys: []

    objectName: "changeHotkeysModal"
    title: "Set Hotkeys & Test HID Devices"
    titlePixelSize: 20
    titleBold: true

    // Keys the listener passes on end up here: Escape closes without saving.
    Keys.onEscapePressed: Modals.closeEnclosing(modal, undefined)

    onStartHotkeysChanged: {
        listener.hotkeys = modal.startHotkeys
        listener.startListening()
        focusLater.start()
    }

    // The popup takes the focus as it opens; the key listener takes it back right after.
    Timer {
        id: focusLater
        interval: 0
        onTriggered: keys.forceActiveFocus()
    }

    SetupHotkeysListenerBloc {
        id: listener
        objectName: "setupHotkeysListener"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        // Every key event goes to the listener and on to the window unaccepted.
        LogicalKeyListener {
            id: keys
            objectName: "hotkeyKeyListener"
            Layout.fillWidth: true
            Layout.preferredHeight: card.implicitHeight
            focus: listener.isListening
            onPressed: (event) => listener.handlePressed(event)
            onReleased: (event) => listener.handleReleased(event)

            LarkoGradientCard {
                id: card
                anchors.fill: parent
                Tappable {
                    objectName: "hotkeyInputCard"
                    anchors.fill: parent
                    // Read as the card shows it: what to do, then the hotkey.
                    Accessible.name: (listener.isListening ? "Drücke eine Tastenkombination"
                                                           : "Tap to set hotkey")
                                     + ": " + listener.hotkeyText
                    implicitWidth: content.implicitWidth
                    implicitHeight: content.implicitHeight + 32
                    scaleOnPress: false
                    radius: card.radius
                    action: function() {
                        if (listener.isListening) {
                            listener.stopListening()
                        } else {
                            listener.startListening()
                            keys.forceActiveFocus()
                        }
                    }
                    ComponentSlot {
                        id: content
                        y: 16
                        width: parent.width
                        fillWidth: true
                        sourceComponent: listener.isListening ? newHotkey : currentHotkey
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                objectName: "hotkeyResetButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Reset to Default"
                buttonType: ButtonType.ButtonType.outline
                action: function() { listener.resetToDefault() }
            }
            Button {
                objectName: "hotkeySaveButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Save"
                buttonType: ButtonType.ButtonType.primary
                action: function() { Modals.closeEnclosing(modal, listener.hotkeys) }
            }
        }

        Item { Layout.fillHeight: true }
    }

    Component {
        id: newHotkey
        Column {
            objectName: "hotkeyListening"
            spacing: 0
            Item {
                width: parent.width
                height: 48
                LarkoIcon {
                    id: listeningIcon
                    objectName: "listeningIndicator"
                    anchors.centerIn: parent
                    name: "microphone"
                    size: 40
                    color: Theme.primary
                    NumberAnimation on scale { from: 0.8; to: 1.2; duration: 600; running: true }
                }
            }
            Gap { size: 12 }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Auf Hotkey lauschen..."
                color: Theme.primary
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Gap { size: 8 }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Drücke eine Tastenkombination"
                color: "#9E9E9E"
                font.pixelSize: 14
            }
            Gap { size: 16 }
            HotKeyTile {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                text: listener.hotkeyText
                highlighted: true
            }
            Gap { size: 16 }
        }
    }
    Component {
        id: currentHotkey
        Column {
            objectName: "hotkeyNotListening"
            spacing: 0
            Item {
                width: parent.width
                height: 48
                LarkoIcon {
                    anchors.centerIn: parent
                    name: "keyboard"
                    size: 40
                    color: "#9E9E9E"
                }
            }
            Gap { size: 12 }
            Label {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Tap to set hotkey"
                color: "#9E9E9E"
                font.pixelSize: 14
            }
            Gap { size: 16 }
            HotKeyTile {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, parent.width)
                text: listener.hotkeyText
                highlighted: false
            }
            Gap { size: 16 }
        }
    }
}
