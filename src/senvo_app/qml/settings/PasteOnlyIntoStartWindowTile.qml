pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.Data

// A dictation's text goes only into the window that had the focus when it began; off pastes
// wherever the focus is when the text arrives.
SwitchTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc

    objectName: "pasteOnlyIntoStartWindowTile"
    tileColor: "transparent"
    title: "Nur in das Fenster einfügen, in dem das Diktat begann"
    subtitle: "Wechselt das Fenster, bleibt der Text im Verlauf und kann eingefügt werden."
    value: appSettingsBloc.appSettings.pasteOnlyIntoStartWindow
    onChange: (newValue) => tile.appSettingsBloc.setPasteOnlyIntoStartWindow(newValue)
}
