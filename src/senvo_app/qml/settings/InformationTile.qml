pragma ComponentBehavior: Bound
import QtQuick
import Senvo.App

// A link to one of the information pages (see InformationPages for the kinds).
SettingsTile {
    id: tile

    property string kind

    objectName: "informationTile_" + kind
    action: function() { InformationPages.open(tile, tile.kind) }
}
