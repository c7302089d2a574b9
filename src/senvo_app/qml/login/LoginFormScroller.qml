import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components

// The scrolling column of a login form, at most 480 wide and centred.
Flickable {
    id: scroller

    default property alias fields: column.data

    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(scroller.width - 32, 480)
        x: (scroller.width - width) / 2
        y: 16
        spacing: 16
    }

    KeepFocusInView { flickable: scroller }
}
