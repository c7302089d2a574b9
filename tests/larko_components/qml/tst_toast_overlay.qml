import QtQuick
import QtTest
import Larko.Components

// The toast overlay: the look of each type, auto-close, simple toasts that stay until clicked.
Item {
    id: testCase
    width: 500
    height: 500

    ToastOverlay {
        id: overlay
        anchors.fill: parent
    }

    TestCase {
        id: tc
        name: "ToastOverlay"
        when: windowShown

        function init() {
            ToastCenter.dismissAll()
        }
        function cleanupTestCase() {
            ToastCenter.dismissAll()
        }

        function toastItem(id) {
            return findChild(findChild(overlay, "toastLayer").contentItem, "toast_" + id)
        }

        function test_lookByType_data() {
            return [
                { tag: "success", type: ToastType.ToastType.success, accent: "#16a34a" },
                { tag: "info", type: ToastType.ToastType.info, accent: "#2563eb" },
                { tag: "warning", type: ToastType.ToastType.warning, accent: "#fe6100" },
                { tag: "error", type: ToastType.ToastType.error, accent: "#dc2626" },
            ]
        }
        function test_lookByType(data) {
            const id = ToastCenter.showToast("Titel", "Untertitel", data.type, 0)
            const card = toastItem(id)
            verify(card)
            compare(String(card.accent), data.accent)
            fuzzyCompare(card.color.a, 0.8, 0.01)
            fuzzyCompare(card.border.color.a, 0.9, 0.01)
            compare(card.radius, 20)
            const title = findChild(card, "toastTitle")
            compare(title.text, "Titel")
            compare(String(title.color), "#ffffff")
            compare(title.font.weight, Font.DemiBold)
            const subtitle = findChild(card, "toastSubtitle")
            verify(subtitle.visible)
            fuzzyCompare(subtitle.color.a, 0.7, 0.01)
        }

        function test_withoutSubtitleOnlyTheTitle() {
            const id = ToastCenter.showToast("Nur Titel", "", ToastType.ToastType.info, 0)
            verify(!findChild(toastItem(id), "toastSubtitle").visible)
        }

        function test_autoCloseToastEmptiesItsBarAndGoes() {
            const id = ToastCenter.showToast("Kopiert", "", ToastType.ToastType.success, 600)
            const card = toastItem(id)
            verify(findChild(card, "toastProgress").visible)
            tryVerify(() => card.remaining < 0.9, 500, "the bar runs down")
            tryCompare(ToastCenter, "count", 0, 2000)
        }

        function test_simpleToastStaysUntilClicked() {
            const stays = ToastCenter.showToast("Bleibt", "", ToastType.ToastType.error, 0)
            ToastCenter.showToast("Geht", "", ToastType.ToastType.info, 300)
            compare(ToastCenter.count, 2)
            verify(!findChild(toastItem(stays), "toastProgress").visible)
            tryCompare(ToastCenter, "count", 1, 2000)
            wait(500)
            compare(ToastCenter.count, 1, "each toast closes on its own")
            const card = toastItem(stays)
            verify(card)
            mouseClick(card)
            compare(ToastCenter.count, 0)
        }
    }
}
