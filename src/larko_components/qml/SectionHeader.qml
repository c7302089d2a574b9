import QtQuick
import QtQuick.Controls
import Larko.Components

// The heading of a group of rows.
Label {
    color: Theme.text
    font.pixelSize: 16
    font.weight: Font.DemiBold
    elide: Text.ElideRight
}
