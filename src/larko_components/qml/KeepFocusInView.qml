import QtQuick

// Scrolls `flickable` just far enough to show the item that takes the keyboard focus inside its
// content, so that Tab never lands on a control out of sight. Put it anywhere in the window.
Item {
    id: keeper

    required property Flickable flickable
    // Room kept between the focused item and the view's edge.
    property real margin: 12

    function reveal(item: Item): void {
        const view = keeper.flickable
        if (!item || !view)
            return
        let inside = item
        while (inside && inside !== view.contentItem)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(view.contentItem, 0, 0).y
        const bottom = top + item.height
        const first = view.originY
        const last = view.originY + Math.max(0, view.contentHeight - view.height)
        if (top - keeper.margin < view.contentY)
            view.contentY = Math.max(first, top - keeper.margin)
        else if (bottom + keeper.margin > view.contentY + view.height)
            view.contentY = Math.min(last, bottom + keeper.margin - view.height)
    }

    visible: false

    Connections {
        target: keeper.Window.window
        function onActiveFocusItemChanged(): void {
            keeper.reveal(keeper.Window.activeFocusItem)
        }
    }
}
