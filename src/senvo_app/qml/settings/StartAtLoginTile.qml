pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// "Mit dem System starten": the client starts with the user's session. The platform keeps the
// only record, so the tile reads it anew whenever it is shown.
SwitchTile {
    id: tile

    required property StartAtLoginSetting setting

    objectName: "startAtLoginTile"
    tileColor: "transparent"
    title: "Mit dem System starten"
    subtitle: "Senvo startet automatisch, wenn du dich anmeldest."
    value: setting.enabled
    onChange: (newValue) => tile.setting.setEnabled(newValue)
    onVisibleChanged: if (tile.visible) tile.setting.refresh()
    Component.onCompleted: tile.setting.refresh()
}
