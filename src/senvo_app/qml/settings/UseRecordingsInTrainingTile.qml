pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components
import Senvo.App

// The consent to use recordings for training, as the backend stores it. A change goes to the
// backend, then the user data is reloaded so that the switch shows the stored value; a toast
// tells how it went.
Item {
    id: tile

    required property UserBloc userBloc

    objectName: "trainingConsentTile"
    implicitWidth: userBloc.hasUserSettings ? consent.implicitWidth : progress.implicitWidth + 32
    implicitHeight: userBloc.hasUserSettings ? consent.implicitHeight : progress.implicitHeight + 32

    SettingsActions {
        id: actions
        userBloc: tile.userBloc
    }

    BusyIndicator {
        id: progress
        objectName: "trainingConsentProgress"
        anchors.centerIn: parent
        visible: !tile.userBloc.hasUserSettings
        running: visible
    }

    SwitchTile {
        id: consent
        objectName: "trainingConsentSwitch"
        width: tile.width
        visible: tile.userBloc.hasUserSettings
        tileColor: "transparent"
        title: "Automatische Nutzung für Qualitätsverbesserung"
        subtitle: "Anonyme Sprachaufnahmen werden zur Optimierung verwendet. Kann jederzeit deaktiviert werden."
        value: tile.userBloc.userSettings.useRecordingsForTraining
        onChange: (newValue) => actions.setUseRecordingsForTraining(newValue)
    }
}
