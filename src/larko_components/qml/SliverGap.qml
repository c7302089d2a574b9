import QtQuick
import Larko.Components

// Empty space inside a scrolling list.
Gap {}
