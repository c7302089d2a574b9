pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls

// A scrolling list at most 800 wide with 16 at the sides.
ListView {
    id: list
    property real maxWidth: 800
    readonly property real sideMargin: Math.max(16, (width - maxWidth) / 2)

    leftMargin: sideMargin
    rightMargin: sideMargin
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
}
