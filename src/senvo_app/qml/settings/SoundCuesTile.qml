pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.Data

// "Signaltöne": a short sound once the microphone is live and when the recording has ended.
SwitchTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc

    objectName: "soundCuesTile"
    tileColor: "transparent"
    title: "Signaltöne"
    subtitle: "Ein kurzer Ton, sobald das Mikrofon aufnimmt und wenn die Aufnahme endet."
    value: appSettingsBloc.appSettings.soundCues
    onChange: (newValue) => tile.appSettingsBloc.setSoundCues(newValue)
}
