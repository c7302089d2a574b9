import QtQuick
import Larko.Components

// Behind the header of the page frames: the bar colour in the dark theme, the page's own
// background in the light one.
Rectangle {
    property bool dark: Theme.isDark

    width: parent ? parent.width : 0
    height: 36
    color: dark ? Theme.card : Theme.background
}
