import QtQuick
import Qt5Compat.GraphicalEffects // Qt 6.4 lacks a type file of this module: not a mistake
import Larko.Components

// Mistakes the QML lint must report, one on each line marked BAD; nothing else may be reported.
Item {
    id: root

    property int count: 0

    Gap { sise: 8 } // BAD: misspelt property of a kit view
    Button {
        label: "OK"
        buttonType: ButtonType.ButtonType.primery // BAD: misspelt enum value
        onActivatd: root.count += 1 // BAD: handler of a signal that does not exist
    }
    Tile {
        title: "Tile"
        subtitle: 42 // BAD: a number for a text
    }
    Repeater {
        model: 3
        delegate: Item {
            width: count // BAD: unqualified lookup of the root's property
        }
    }
}
