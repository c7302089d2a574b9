pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// A tile of a settings section: on the section's card, without a colour of its own.
Tile {
    tileColor: "transparent"
}
