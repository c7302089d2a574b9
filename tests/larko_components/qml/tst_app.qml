import QtQuick
import QtTest
import Larko.Utils
import Larko.Components

// The App root view: theme and language from its inputs, pages on the outermost navigator with
// their results.
Item {
    id: testCase
    width: 600
    height: 500

    property var results: []

    App {
        id: app
        anchors.fill: parent
        home: Component {
            Item {
                objectName: "home"
                // A nested App must not take the pages of the window.
                App { id: nested; objectName: "nestedApp"; width: 10; height: 10 }
            }
        }
    }

    Component {
        id: pageComponent
        PageContainer {
            objectName: "page"
            property string greeting
            title: greeting
            Text { objectName: "pageBody"; text: "Inhalt" }
        }
    }
    Component {
        id: pageWithActionsComponent
        PageContainer {
            title: "Mit Aktionen"
            backAction: function() { testCase.results.push("back") }
            trailingActions: [
                PageHeaderSymbolAction { objectName: "refreshAction"; icon: "refresh"; action: function() {} }
            ]
        }
    }
    Component {
        id: modalComponent
        Modal { Text { objectName: "insideModal"; text: "x" } }
    }

    TestCase {
        id: tc
        name: "App"
        when: windowShown

        function collect(value) { testCase.results.push(value) }

        function init() {
            testCase.results = []
            app.brightness = Brightness.Brightness.light
            app.locale = "de"
        }

        function test_themeAndLanguageFollowTheInputs_data() {
            return [
                { tag: "English, dark", locale: "en_US", brightness: Brightness.Brightness.dark, cancel: "Cancel", background: "#09090b" },
                { tag: "German, light", locale: "de", brightness: Brightness.Brightness.light, cancel: "Abbrechen", background: "#ffffff" },
                { tag: "other language gets German", locale: "fr", brightness: Brightness.Brightness.light, cancel: "Abbrechen", background: "#ffffff" },
            ]
        }
        function test_themeAndLanguageFollowTheInputs(data) {
            app.locale = data.locale
            app.brightness = data.brightness
            compare(ComponentsContext.cl.cancel, data.cancel)
            compare(String(Theme.background), data.background)
            compare(ComponentsContext.onBrightness("d", "l"), data.brightness === Brightness.Brightness.dark ? "d" : "l")
            compare(Qt.uiLanguage, ComponentsContext.languageCode)
        }

        // Kit views pass both colours and colour texts.
        function test_withAlphaKeepsTheColour_data() {
            return [
                { tag: "text", given: "#9E9E9E" },
                { tag: "colour", given: Qt.rgba(0x9E / 255, 0x9E / 255, 0x9E / 255, 1) },
            ]
        }
        function test_withAlphaKeepsTheColour(data) {
            const c = Theme.withAlpha(data.given, 0.5)
            fuzzyCompare(c.r, 0x9E / 255, 0.01)
            fuzzyCompare(c.b, 0x9E / 255, 0.01)
            fuzzyCompare(c.a, 0.5, 0.01)
        }

        function test_openPageReturnsItsResult() {
            const home = findChild(app, "home")
            const page = Navigator.openPage(findChild(home, "nestedApp"), pageComponent, { greeting: "Hallo" }, tc.collect) as PageContainer
            compare(app.depth, 2, "pushed on the outermost navigator")
            compare(findChild(app, "nestedApp").depth, 0)
            compare(page.title, "Hallo")
            Navigator.closePage(findChild(page, "pageBody"), 42)
            tryCompare(testCase.results, "length", 1)
            compare(testCase.results[0], 42)
            tryCompare(app, "depth", 1)
        }

        function test_backButtonLeavesThePageWithoutResult() {
            const page = Navigator.openPage(app, pageComponent, {}, tc.collect)
            tryVerify(() => !app.navigator.busy)
            mouseClick(findChild(page, "pageHeaderBack"))
            tryCompare(testCase.results, "length", 1)
            compare(testCase.results[0], undefined)
            compare(app.depth, 1)
        }

        function test_backActionReplacesLeavingAndActionsSitInTheHeader() {
            const page = Navigator.openPage(app, pageWithActionsComponent, {}, tc.collect)
            tryVerify(() => !app.navigator.busy)
            const refresh = findChild(findChild(page, "pageHeader"), "refreshAction")
            verify(refresh, "the trailing action lies in the header")
            verify(refresh.visible && refresh.width > 0)
            mouseClick(findChild(page, "pageHeaderBack"))
            compare(testCase.results, ["back"])
            compare(app.depth, 2, "the back action runs instead of leaving the page")
            Navigator.closePage(page, undefined)
            tryCompare(app, "depth", 1)
        }

        function test_openPageFromInsideAModal() {
            const modal = Modals.show(app, modalComponent, {}, tc.collect)
            tryVerify(() => modal.opened)
            Navigator.openPage(findChild(modal.contentItem, "insideModal"), pageComponent, {}, null)
            compare(app.depth, 2)
            modal.close()
            app.navigator.pop(null)
            tryCompare(app, "depth", 1)
        }
    }
}
