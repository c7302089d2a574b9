pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// Opens the information pages over the whole window: the four documents, the licences and the
// log viewer. Each is pushed on the window's outermost navigator and left with its back button;
// `pageClosed` tells which one was left. Works in the signed-in and the signed-out app alike.
QtObject {
    id: pages

    signal pageClosed(string kind)

    readonly property var documents: ({
        "tos": { assetPath: "assets/tos.md", title: "Nutzungsbedingungen" },
        "privacy": { assetPath: "assets/privacy_policy.md", title: "Datenschutzerklärung" },
        "imprint": { assetPath: "assets/imprint.md", title: "Impressum" },
        "about": { assetPath: "assets/about.md", title: "Über uns" }
    })

    // kind: "tos", "privacy", "imprint", "about", "licenses" or "log". Returns the page, or null
    // for an unknown kind.
    function open(context: Item, kind: string): Item {
        const windowActions = pages.windowActionsOf(context)
        const onClosed = () => pages.pageClosed(kind)
        const document = pages.documents[kind]
        if (document) {
            const title = document.title
            return Navigator.openPage(context, pages.markdownAssetPage, {
                windowActions: windowActions,
                assetPath: document.assetPath,
                titleBuilder: () => title
            }, onClosed)
        }
        if (kind === "licenses")
            return Navigator.openPage(context, pages.licensesPage, { windowActions: windowActions },
                                      onClosed)
        if (kind === "log")
            return Navigator.openPage(context, pages.logViewerPage, {
                windowActions: windowActions,
                logHistory: pages.appCoreOf(context).logHistory
            }, onClosed)
        console.warn("InformationPages.open: unknown page " + kind)
        return null
    }

    function openToSPage(context: Item): Item { return pages.open(context, "tos") }
    function openPrivacyPolicyPage(context: Item): Item { return pages.open(context, "privacy") }
    function openImprintPage(context: Item): Item { return pages.open(context, "imprint") }
    function openAboutPage(context: Item): Item { return pages.open(context, "about") }
    function openLicensesPage(context: Item): Item { return pages.open(context, "licenses") }
    function openAdvancedSettingsPage(context: Item): Item { return pages.open(context, "log") }

    // The app-wide root, which main hands to the client's window.
    function appCoreOf(context: Item): AppCore {
        const window = context.Window.window as Main
        if (!window || !window.appCore)
            throw new Error("InformationPages: the window of " + context + " has no app root")
        return window.appCore
    }
    function windowActionsOf(context: Item): WindowActions {
        return pages.appCoreOf(context).window
    }

    // By file rather than by type: the pages import this module, and a singleton naming them
    // would make the module's types depend on themselves.
    readonly property Component markdownAssetPage: Qt.createComponent("MarkdownAssetPage.qml")
    readonly property Component licensesPage: Qt.createComponent("LicensesPage.qml")
    readonly property Component logViewerPage: Qt.createComponent("LogViewerPage.qml")
}
