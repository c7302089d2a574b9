pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Components

// Picks one item, from a fixed list or from a subject of lists (its `value`; a progress
// indicator stands until the first list arrives). `direct`: a tap closes with the item.
// `confirm`: a tap selects, and the OK bar closes with the selection once there is one.
// Each item is built by `itemDelegate` with the properties `item`, `isSelected` (undefined in
// direct mode), `initialSelection` (an array with the initial item, or undefined) and `tap`.
Modal {
    id: selectModal

    property var items: undefined
    // An object whose `value` is the latest list (a controller's subject), used when set.
    property var itemsSubject: null
    property Component itemDelegate: null
    property int selectType: SelectType.SelectType.direct
    property var initialItem: undefined
    // Replaces the OK bar of confirm mode.
    property Component customActionBar: null

    property var selection: undefined
    readonly property bool hasSelection: selection !== undefined && selection !== null
    readonly property var currentItems: itemsSubject ? itemsSubject.value : items
    readonly property bool loading: currentItems === undefined || currentItems === null

    function tapped(item: var): void {
        if (selectModal.selectType === SelectType.SelectType.direct)
            selectModal.done(item)
        else
            selectModal.selection = item
    }

    title: ComponentsContext.cl.select
    actionBar: customActionBar ?? (selectType === SelectType.SelectType.confirm ? okBar : null)

    BusyIndicator {
        objectName: "selectModalProgress"
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        visible: selectModal.loading
        running: visible
    }

    Column {
        objectName: "selectModalItems"
        width: parent ? parent.width : 0
        visible: !selectModal.loading
        Repeater {
            model: selectModal.loading ? [] : selectModal.currentItems
            delegate: Item {
                id: slot
                required property var modelData
                property Item built: null
                width: parent ? parent.width : 0
                implicitHeight: built ? built.implicitHeight : 0
                height: implicitHeight
                Component.onCompleted: {
                    if (!selectModal.itemDelegate)
                        return
                    const built = selectModal.itemDelegate.createObject(slot, {
                        item: slot.modelData,
                        initialSelection: selectModal.initialItem === undefined ? undefined : [selectModal.initialItem],
                        tap: function() { selectModal.tapped(slot.modelData) }
                    })
                    // Bindings are set after creation: as an initial value a binding would be
                    // stored in a `var` property as a plain function.
                    built.isSelected = Qt.binding(() => selectModal.selectType === SelectType.SelectType.confirm
                                                  ? selectModal.selection === slot.modelData : undefined)
                    built.width = Qt.binding(() => slot.width)
                    slot.built = built
                }
            }
        }
    }

    Gap {
        visible: selectModal.selectType === SelectType.SelectType.direct
        size: 16
    }

    Component {
        id: okBar
        OkModalActionsBar {
            label: ComponentsContext.cl.select
            okEnabled: selectModal.hasSelection
            onOk: function() { selectModal.done(selectModal.selection) }
        }
    }
}
