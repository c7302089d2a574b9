import QtQuick
import Larko.Components

// How to start a dictation, naming the configured hotkey.
Text {
    required property string hotkeyText

    objectName: "recordingInstruction"
    text: "Klicke den Aufnahme-Button oder halte " + hotkeyText
          + " gedrückt, um die Transkription starten"
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: Theme.isDark ? "white" : "black"
    font.pixelSize: 9
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
