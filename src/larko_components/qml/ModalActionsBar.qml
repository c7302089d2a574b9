import QtQuick
import QtQuick.Layouts

// The sticky bar at the bottom of a modal: a row of the given controls.
RowLayout {
    spacing: 16
}
