import QtQuick
import QtQuick.Layouts
import Larko.Components

// A section header with actions at the end of its row.
RowLayout {
    id: headerRow
    property string text
    default property alias actions: actionsRow.data

    spacing: 8
    SectionHeader {
        Layout.fillWidth: true
        text: headerRow.text
    }
    Row {
        id: actionsRow
        spacing: 4
    }
}
