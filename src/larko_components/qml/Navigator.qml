pragma Singleton
import QtQuick

// Full-window pages on the outermost navigator of a window (the navigator of its outermost App).
QtObject {
    // The topmost item above `context` (the window's content item, also for items in popups).
    function rootOf(context: Item): Item {
        let item = context
        while (item && item.parent)
            item = item.parent
        return item
    }

    // The shallowest App below the window's root: the outermost one. Typed var, not App: naming
    // App here makes the module's types depend on themselves through this singleton.
    function outermostApp(context: Item): var {
        let level = [rootOf(context)]
        while (level.length > 0) {
            const next = []
            for (let i = 0; i < level.length; ++i) {
                const item = level[i]
                if (!item)
                    continue
                if (item.isLarkoApp === true)
                    return item
                for (let c = 0; c < item.children.length; ++c)
                    next.push(item.children[c])
            }
            level = next
        }
        return null
    }

    // Pushes the page and calls onClosed with its result (undefined when it was left without
    // one). Throws when there is no App in the window: a programming error.
    function openPage(context: Item, page: Component, properties: var, onClosed: var): Item {
        const app = outermostApp(context)
        if (!app)
            throw new Error("Navigator.openPage: no App root view in the window of " + context)
        return app.openPage(page, properties ?? {}, onClosed)
    }

    // Closes the page that `item` belongs to with a result.
    function closePage(item: Item, result: var): void {
        const app = outermostApp(item)
        if (app)
            app.closePageOf(item, result)
    }
}
