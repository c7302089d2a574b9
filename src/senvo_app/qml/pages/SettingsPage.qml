pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// Every setting of the client in titled sections; each change is stored at once. Signed in
// (`core` given) the logo leads home; signed out the page needs only the AppCore, and shows
// neither the account, the privacy nor the dictation section.
Item {
    id: page

    required property AppCore appCore
    // The signed-in root; null while signed out.
    property AuthenticatedCore core: null
    // Signed in: back in the navigation unless given. Signed out: required.
    property var backAction: core ? () => page.core.navigationBloc.goBack() : null
    // Signed out, where there is no home page, the logo leads where the back action does.
    property var logoAction: core ? () => page.core.navigationBloc.changePage(
                                        NavigationPage.NavigationPage.Home)
                                  : backAction
    // Shown first, and after the dictation section; each a SettingsSection.
    property Component accountSection: null
    property Component privacySection: null
    // Hotkey, dictation microphone and input device; signed in only.
    property bool showDictationSection: false

    objectName: "settingsPage"

    // The plain frame in both variants: no settings button of its own (it would stack a second
    // settings page), and signed in none of the account and feedback buttons either.
    DesktopContainer {
        anchors.fill: parent
        windowActions: page.appCore.window
        title: "Einstellungen"
        backAction: page.backAction
        logoAction: page.logoAction
        SettingsList {}
    }

    component SettingsList: Flickable {
        id: list
        objectName: "settingsList"
        anchors.fill: parent
        clip: true
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragOverBounds
        contentWidth: width
        contentHeight: column.implicitHeight
        ScrollBar.vertical: ScrollBar {}

        KeepFocusInView { flickable: list }

        Column {
            id: column
            x: 16
            width: parent.width - 32

            Gap { size: 32 }

            ComponentSlot {
                width: column.width
                fillWidth: true
                active: page.accountSection !== null
                visible: active
                sourceComponent: page.accountSection
            }
            Gap { size: 16; visible: page.accountSection !== null }

            SettingsSection {
                objectName: "settingsSectionApp"
                title: "App"
                ThemeModeToggleTile { appSettingsBloc: page.appCore.appSettingsBloc }
                HomePageTypeToggleTile { appSettingsBloc: page.appCore.appSettingsBloc }
                FloatingWindowToggleTile { appSettingsBloc: page.appCore.appSettingsBloc }
                TranslucentWindowToggleTile { appSettingsBloc: page.appCore.appSettingsBloc }
                StartAtLoginTile { setting: page.appCore.startAtLogin }
            }
            Gap { size: 16 }

            ComponentSlot {
                width: column.width
                fillWidth: true
                active: page.showDictationSection && page.core !== null
                visible: active
                sourceComponent: dictationSection
            }
            Gap { size: 16; visible: page.showDictationSection && page.core !== null }

            ComponentSlot {
                width: column.width
                fillWidth: true
                active: page.privacySection !== null
                visible: active
                sourceComponent: page.privacySection
            }
            Gap { size: 16; visible: page.privacySection !== null }

            SettingsSection {
                objectName: "settingsSectionMore"
                title: "Weiteres"
                TosTile {}
                PrivacyPolicyTile {}
                ImprintTile {}
                LicensesTile {}
                AdvancedTile {}
                AboutTile {}
            }
            Gap { size: 16 }

            SettingsSection {
                objectName: "settingsSectionUpdates"
                title: "Updates"
                CheckForUpdatesTile { appCore: page.appCore }
            }
            Gap { size: 16 }

            AppVersionText {
                objectName: "settingsVersion"
                width: column.width
                horizontalAlignment: Text.AlignHCenter
            }
            Gap { size: 64 }
        }
    }

    Component {
        id: dictationSection
        SettingsSection {
            objectName: "settingsSectionDictation"
            title: "Diktieren"
            HotkeySettingsTile {
                appSettingsBloc: page.appCore.appSettingsBloc
                hotkeyBloc: page.core.hotkeyBloc
            }
            SupportedDevicesTile { hidBloc: page.core.hidBloc }
            InputDeviceToggleTile {
                appSettingsBloc: page.appCore.appSettingsBloc
                dictationBloc: page.core.dictationBloc
            }
            SoundCuesTile { appSettingsBloc: page.appCore.appSettingsBloc }
            PasteOnlyIntoStartWindowTile { appSettingsBloc: page.appCore.appSettingsBloc }
            PasteRulesTile { setting: page.appCore.pasteRules }
        }
    }
}
