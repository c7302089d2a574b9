import QtQuick

// Shows an instance of a Component handed in by the caller. Unlike Loader it creates the
// instance in the component's own context, so components of files with
// `pragma ComponentBehavior: Bound` can be passed to the kit.
Item {
    id: slot

    property Component sourceComponent: null
    property bool active: true
    // Size the instance to the slot (in both directions), like a sized Loader.
    property bool fillWidth: false
    property bool fillHeight: false
    property Item item: null

    signal loaded()

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? item.implicitHeight : 0

    property Component builtFrom: null

    function rebuild(): void {
        const wanted = slot.active ? slot.sourceComponent : null
        if (slot.item && wanted === slot.builtFrom)
            return
        if (slot.item) {
            // Out of the tree at once: destroy() only takes effect later.
            const old = slot.item
            slot.item = null
            old.visible = false
            old.parent = null
            old.destroy()
        }
        slot.builtFrom = wanted
        if (!wanted)
            return
        const created = wanted.createObject(slot)
        if (!created) {
            console.warn("ComponentSlot: cannot create the component: " + wanted.errorString())
            return
        }
        if (slot.fillWidth)
            created.width = Qt.binding(() => slot.width)
        if (slot.fillHeight)
            created.height = Qt.binding(() => slot.height)
        slot.item = created
        slot.loaded()
    }

    onSourceComponentChanged: if (completed) rebuild()
    onActiveChanged: if (completed) rebuild()
    property bool completed: false
    Component.onCompleted: {
        completed = true
        rebuild()
    }
}
