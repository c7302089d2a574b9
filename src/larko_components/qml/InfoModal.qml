import QtQuick
import Larko.Components

// A modal whose body view is its only section.
Modal {
    id: infoModal
    property Component bodyView: null

    ComponentSlot {
        width: parent ? parent.width : 0
        fillWidth: true
        sourceComponent: infoModal.bodyView
    }
}
