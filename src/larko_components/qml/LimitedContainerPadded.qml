import QtQuick
import Larko.Components

// Content at most 800 wide (and an optional maximum height), aligned and inset as asked.
LimitedContainer {
    maxWidth: 800
    padding: 16
}
