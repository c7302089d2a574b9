pragma ComponentBehavior: Bound
import QtQuick

// The items of a list, each built by `delegate` (given `item` and `index`) with `spacing` below
// it; `reverse` shows the last item first.
Column {
    id: listItems

    property var items: []
    property Component delegate: null
    property real spacingBelow: 0
    property bool reverse: false

    readonly property var shownItems: {
        const list = Array.from(listItems.items ?? [])
        return listItems.reverse ? list.reverse() : list
    }

    Repeater {
        model: listItems.shownItems
        delegate: Item {
            id: slot
            required property var modelData
            required property int index
            width: listItems.width
            implicitHeight: (built ? built.implicitHeight : 0) + listItems.spacingBelow
            height: implicitHeight
            property Item built: null
            Component.onCompleted: {
                if (listItems.delegate)
                    slot.built = listItems.delegate.createObject(slot, {
                        "item": slot.modelData, "index": slot.index, "width": Qt.binding(() => slot.width)
                    })
            }
        }
    }
}
