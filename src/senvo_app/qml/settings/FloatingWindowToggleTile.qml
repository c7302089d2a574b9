pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.Data

// "Immer im Vordergrund": the window stays above the others.
SwitchTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc

    objectName: "floatingTile"
    tileColor: "transparent"
    title: "Immer im Vordergrund"
    subtitle: "Senvo bleibt über anderen Fenstern sichtbar."
    value: appSettingsBloc.appSettings.floating
    onChange: (newValue) => tile.appSettingsBloc.setFloating(newValue)
}
