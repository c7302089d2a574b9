pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.Data

// "Durchscheinendes Fenster": the window background lets the desktop show through.
SwitchTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc

    objectName: "translucentTile"
    tileColor: "transparent"
    title: "Durchscheinendes Fenster"
    subtitle: "Der Hintergrund wird durchscheinend."
    value: appSettingsBloc.appSettings.translucent
    onChange: (newValue) => tile.appSettingsBloc.setTranslucent(newValue)
}
