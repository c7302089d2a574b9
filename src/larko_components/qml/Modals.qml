pragma Singleton
import QtQuick

// Shows modals over the window of a view and hands their value to a callback when they close.
QtObject {
    id: modals

    // Creates the modal from `component` (a Modal, or AdaptivePopupModal) over the window of
    // `context`, opens it, and calls onClosed with the value it closed with (undefined when
    // dismissed, unless the modal says otherwise). Returns the modal.
    function show(context: Item, component: Component, properties: var, onClosed: var): var {
        const root = Navigator.rootOf(context)
        const initial = Object.assign({ parent: root }, properties ?? {})
        const modal = component.createObject(root, initial)
        if (!modal)
            throw new Error("Modals.show: cannot create the modal: " + component.errorString())
        modal.finished.connect(function(result) {
            if (typeof onClosed === "function")
                onClosed(result)
            modal.destroy()
        })
        modal.open()
        return modal
    }

    // Closes the modal that `item` is shown in with `value`.
    function closeEnclosing(item: Item, value: var): void {
        for (let p = item; p; p = p.parent) {
            if (p.larkoModal !== undefined) {
                p.larkoModal.done(value)
                return
            }
        }
        console.warn("Modals.closeEnclosing: the item is not inside a modal")
    }

    // Asks to confirm `message`; onResult gets true or false, never undefined.
    function confirm(context: Item, message: string, action: var, onResult: var): var {
        if (!modals.confirmComponent)
            modals.confirmComponent = modals.component("ConfirmModal")
        return modals.show(context, modals.confirmComponent, { message: message, confirmAction: action }, onResult)
    }

    // Shows `builder` as a centred popup on windows at least 700 wide, else as a full bottom
    // sheet, with the controllers of `definers` reachable inside.
    function showAdaptive(context: Item, definers: var, builder: Component, properties: var, onClosed: var): var {
        if (!modals.adaptiveComponent)
            modals.adaptiveComponent = modals.component("AdaptivePopupModal")
        return modals.show(context, modals.adaptiveComponent,
                           { definers: definers ?? [], builder: builder, builderProperties: properties ?? {} },
                           onClosed)
    }

    // Loaded on first use: declaring them here would make the module's types depend on
    // themselves through this singleton.
    property Component confirmComponent: null
    property Component adaptiveComponent: null
    function component(name: string): Component {
        const loaded = Qt.createComponent(Qt.resolvedUrl(name + ".qml"))
        if (loaded.status !== Component.Ready)
            throw new Error("Modals: cannot load " + name + ": " + loaded.errorString())
        return loaded
    }
}
