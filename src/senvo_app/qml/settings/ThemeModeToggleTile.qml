pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.Data
import Senvo.App

// "Erscheinungsbild": light, dark or the system's scheme, as three toggle buttons.
SettingsTile {
    id: tile

    required property AppSettingsBloc appSettingsBloc
    readonly property int themeMode: appSettingsBloc.appSettings.themeMode

    objectName: "themeModeTile"
    title: "Erscheinungsbild"
    trailing: Component {
        Row {
            spacing: 4
            Repeater {
                model: [
                    { mode: AppThemeMode.AppThemeMode.light, icon: "sun", name: "Hell", key: "Light" },
                    { mode: AppThemeMode.AppThemeMode.dark, icon: "moon", name: "Dunkel", key: "Dark" },
                    { mode: AppThemeMode.AppThemeMode.system, icon: "", name: "System", key: "System" }
                ]
                delegate: Tappable {
                    id: button
                    required property var modelData
                    readonly property bool selected: tile.themeMode === button.modelData.mode
                    readonly property color foreground: selected ? Theme.primary : Theme.text

                    objectName: "themeMode" + modelData.key
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.name
                    Accessible.checked: selected
                    scaleOnPress: false
                    implicitWidth: systemLabel.visible ? systemLabel.implicitWidth + 20 : 44
                    implicitHeight: 36
                    backgroundColor: selected ? Theme.withAlpha(Theme.primary, 0.15) : "transparent"
                    borderColor: selected ? Theme.primary : Theme.divider
                    borderWidth: 1
                    radius: 8
                    action: function() { tile.appSettingsBloc.setThemeMode(button.modelData.mode) }

                    LarkoIcon {
                        anchors.centerIn: parent
                        visible: button.modelData.icon.length > 0
                        name: button.modelData.icon
                        size: 20
                        color: button.foreground
                    }
                    Label {
                        id: systemLabel
                        anchors.centerIn: parent
                        visible: button.modelData.icon.length === 0
                        text: button.modelData.name
                        color: button.foreground
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
            }
        }
    }
}
