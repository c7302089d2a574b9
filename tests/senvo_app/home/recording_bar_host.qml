import QtQuick
import Larko.Utils
import Larko.Components
import Senvo.App

// The recording bar at the bottom of a window in the chosen theme, as the home page shows it.
Rectangle {
    id: host

    required property DictationBloc dictationBloc
    required property HotkeyBloc hotkeyBloc
    property bool compact: false
    property bool dark: false
    property int historyRequests: 0

    color: Theme.background

    Binding {
        target: ComponentsContext
        property: "brightness"
        value: host.dark ? Brightness.Brightness.dark : Brightness.Brightness.light
    }

    RecordingContainer {
        objectName: "recordingBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        dictationBloc: host.dictationBloc
        hotkeyText: host.hotkeyBloc.hotkeyText
        compact: host.compact
        onHistoryRequested: host.historyRequests += 1
    }
}
