pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Larko.Utils
import Larko.Components

// The root view of the client: installs the theme of the given brightness and the kit's texts
// of the given locale (empty: the system's), and holds the window's outermost navigator with
// the home view at its bottom.
Item {
    id: app

    readonly property bool isLarkoApp: true
    property int brightness: Brightness.Brightness.light
    property string locale: ""
    property Component home: null
    readonly property alias navigator: stack
    readonly property int depth: stack.depth

    // Pages pushed by openPage, with their callbacks and results.
    property var openPages: []

    Binding { target: ComponentsContext; property: "brightness"; value: app.brightness }
    Binding { target: ComponentsContext; property: "locale"; value: app.locale }

    Component.onCompleted: {
        Qt.uiLanguage = ComponentsContext.languageCode
        if (app.Window.window)
            app.Window.window.title = ""
    }
    Connections {
        target: ComponentsContext
        function onLocaleChanged() { Qt.uiLanguage = ComponentsContext.languageCode }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
        visible: app.home !== null
        opacity: 0
    }

    StackView {
        id: stack
        objectName: "appNavigator"
        anchors.fill: parent
        initialItem: app.home
        onDepthChanged: app.settleClosedPages()
    }

    function openPage(page: Component, properties: var, onClosed: var): Item {
        const item = stack.push(page, properties)
        app.openPages = app.openPages.concat([{ item: item, index: stack.depth - 1,
                                                onClosed: onClosed, result: undefined }])
        return item
    }

    // Closes the pushed page that holds `item` (and any page above it) with `result`.
    function closePageOf(item: Item, result: var): void {
        for (let i = app.openPages.length - 1; i >= 0; --i) {
            const entry = app.openPages[i]
            if (!app.isInside(item, entry.item))
                continue
            entry.result = result
            if (entry.index === 0)
                stack.clear()
            else
                stack.pop(stack.get(entry.index - 1))
            return
        }
    }

    function isInside(item: Item, ancestor: Item): bool {
        for (let p = item; p; p = p.parent) {
            if (p === ancestor)
                return true
        }
        return false
    }

    // Every page that is no longer on the stack reports its result once, the topmost first.
    function settleClosedPages(): void {
        const kept = app.openPages.filter(entry => entry.index < stack.depth)
        const closed = app.openPages.filter(entry => entry.index >= stack.depth)
        if (closed.length === 0)
            return
        app.openPages = kept
        for (const entry of closed.reverse()) {
            if (typeof entry.onClosed === "function")
                entry.onClosed(entry.result)
        }
    }
}
