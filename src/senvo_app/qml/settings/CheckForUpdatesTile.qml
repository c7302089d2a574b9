pragma ComponentBehavior: Bound
import QtQuick
import Senvo.App

// "Nach Updates suchen": a check the user asked for, which always answers with a toast.
SettingsTile {
    id: tile

    required property AppCore appCore

    objectName: "checkForUpdatesTile"
    title: "Nach Updates suchen"
    action: function() {
        const updates = tile.appCore.updates
        if (updates)
            updates.checkForUpdates()
    }
}
