pragma ComponentBehavior: Bound
import QtQuick
import Senvo.App

// Wraps a page so that the settings' hotkey starts and stops the dictation while the window has
// the keyboard focus. Takes the focus when shown; keys the content does not take come here, and
// keys outside the hotkey go on to the rest of the window.
LogicalKeyListener {
    id: hotkeyFocus

    required property DictationBloc dictationBloc
    // The logical-key ids of the settings' hotkey (appSettings.hotkeys).
    required property var hotkeys
    default property alias content: contentHolder.data

    focus: true
    Component.onCompleted: if (visible) forceActiveFocus()
    onVisibleChanged: if (visible) forceActiveFocus()

    onPressed: (event) => handler.handlePressed(event)
    onReleased: (event) => handler.handleReleased(event)

    HotkeyFocusHandler {
        id: handler
        objectName: "hotkeyFocusHandler"
        dictationBloc: hotkeyFocus.dictationBloc
        hotkeys: hotkeyFocus.hotkeys
    }

    Item {
        id: contentHolder
        anchors.fill: parent
    }
}
