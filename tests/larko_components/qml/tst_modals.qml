pragma ComponentBehavior: Bound
import QtQuick
import QtTest
import Larko.Components

// Modals: presentation re-chosen on resize, ConfirmModal's boolean result, the select modes,
// the adaptive modal's popup rule.
Item {
    id: testCase
    width: 1000
    height: 700

    // The "window" the modals lie over; its width decides the presentation.
    Item {
        id: area
        width: 701
        height: 600
    }

    property var results: []
    TestCase {
        id: tc
        name: "Modals"
        when: windowShown

        // Results of this test only: a modal of an earlier test may still be closing.
        property int generation: 0
        function collector() {
            const generation = tc.generation
            return function(value) {
                if (generation === tc.generation)
                    testCase.results.push(value)
            }
        }

        Component {
            id: modalComponent
            Modal {
                title: "Titel"
                modalType: ModalType.ModalType.mobileBottomSheetAndDesktopDialog
                Text { text: "Inhalt" }
            }
        }
        Component {
            id: rowDelegate
            Rectangle {
                id: row
                property var item
                property var isSelected
                property var initialSelection
                property var tap
                objectName: "item_" + item
                implicitHeight: 30
                color: isSelected ? "lightblue" : "white"
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        const tap = row.tap
                        tap()
                    }
                }
            }
        }
        Component {
            id: selectComponent
            SelectModal { itemDelegate: rowDelegate }
        }
        Component {
            id: subjectComponent
            QtObject { property var value: undefined }
        }
        Component {
            id: adaptiveContent
            Rectangle { property bool isPopup: false; objectName: "adaptiveBody" }
        }

        function init() {
            tc.generation += 1
            testCase.results = []
            area.width = 701
        }

        function showIn(component, properties) {
            const modal = Modals.show(area, component, properties, tc.collector())
            modal.parent = area
            tryVerify(() => modal.opened)
            return modal
        }

        function test_presentationFollowsWindowWidth() {
            const modal = showIn(modalComponent, {})
            compare(modal.presentation, ModalPresentation.ModalPresentation.dialog)
            area.width = 700
            compare(modal.presentation, ModalPresentation.ModalPresentation.bottomSheet)
            compare(modal.width, 700, "the sheet spans the window")
            compare(modal.y + modal.height, area.height, "and sits on its bottom edge")
            area.width = 701
            compare(modal.presentation, ModalPresentation.ModalPresentation.dialog)
            modal.close()
            tryCompare(testCase.results, "length", 1)
        }

        function test_confirmModalIsFalseForEveryDismissal_data() {
            return [
                { tag: "close control", how: "close", expected: false },
                { tag: "Escape", how: "escape", expected: false },
                { tag: "click outside", how: "outside", expected: false },
                { tag: "cancel", how: "cancel", expected: false },
                { tag: "confirm", how: "confirm", expected: true },
            ]
        }
        function test_confirmModalIsFalseForEveryDismissal(data) {
            const modal = Modals.confirm(area, "Wirklich löschen?", ComponentsContext.deleteAction(), tc.collector())
            modal.parent = area
            tryVerify(() => modal.opened)
            compare(findChild(modal.contentItem, "modalTitle").text, ComponentsContext.cl.confirmAction)
            switch (data.how) {
            case "close": mouseClick(findChild(modal.contentItem, "modalCloseButton")); break
            case "escape": keyClick(Qt.Key_Escape); break
            case "outside": mouseClick(testCase, 5, 5); break
            case "cancel": mouseClick(findChild(modal.contentItem, "cancelModalButton")); break
            case "confirm": {
                const confirm = findChild(modal.contentItem, "confirmModalButton")
                compare(confirm.label, ComponentsContext.cl.deleteLabel)
                compare(confirm.buttonType, ButtonType.ButtonType.destructive)
                mouseClick(confirm)
                break
            }
            }
            tryCompare(testCase.results, "length", 1)
            compare(testCase.results[0], data.expected)
        }

        function test_confirmBarSharesWidthThreeToTwo() {
            const modal = Modals.confirm(area, "?", ComponentsContext.deleteAction(), tc.collector())
            modal.parent = area
            tryVerify(() => modal.opened)
            const cancel = findChild(modal.contentItem, "cancelModalButton")
            const confirm = findChild(modal.contentItem, "confirmSlot")
            fuzzyCompare(cancel.width / confirm.width, 1.5, 0.01)
            modal.close()
        }

        function test_directSelectClosesWithTheTappedItem() {
            const modal = showIn(selectComponent, { items: ["a", "b", "c"], selectType: SelectType.SelectType.direct })
            verify(!findChild(modal.contentItem, "okModalButton"))
            const b = findChild(modal.contentItem, "item_b")
            compare(b.isSelected, undefined, "no selection state in direct mode")
            mouseClick(b)
            tryCompare(testCase.results, "length", 1)
            compare(testCase.results[0], "b")
        }

        function test_confirmSelectNeedsASelectionBeforeOk() {
            const modal = showIn(selectComponent, { items: ["a", "b"], selectType: SelectType.SelectType.confirm, initialItem: "a" })
            const ok = findChild(modal.contentItem, "okModalButton")
            verify(!ok.enabled, "OK is disabled until an item is tapped")
            mouseClick(ok)
            compare(testCase.results.length, 0)
            compare(findChild(modal.contentItem, "item_a").initialSelection, ["a"])
            mouseClick(findChild(modal.contentItem, "item_b"))
            verify(findChild(modal.contentItem, "item_b").isSelected)
            verify(modal.opened, "a tap only selects")
            verify(ok.enabled)
            mouseClick(ok)
            tryCompare(testCase.results, "length", 1)
            compare(testCase.results[0], "b")
        }

        function test_selectFromSubjectShowsProgressUntilFirstList() {
            const subject = createTemporaryObject(subjectComponent, testCase)
            const modal = showIn(selectComponent, { itemsSubject: subject })
            verify(findChild(modal.contentItem, "selectModalProgress").visible)
            subject.value = ["mic 1", "mic 2"]
            verify(!findChild(modal.contentItem, "selectModalProgress").visible)
            verify(findChild(modal.contentItem, "item_mic 2"))
            subject.value = ["mic 3"]
            tryVerify(() => findChild(modal.contentItem, "item_mic 3") && !findChild(modal.contentItem, "item_mic 1"))
            modal.close()
        }

        function test_adaptiveModalIsPopupFrom700_data() {
            return [
                { tag: "699: full sheet", width: 699, popup: false },
                { tag: "700: popup", width: 700, popup: true },
            ]
        }
        function test_adaptiveModalIsPopupFrom700(data) {
            area.width = data.width
            const modal = Modals.showAdaptive(area, [], adaptiveContent, {}, tc.collector())
            modal.parent = area
            tryVerify(() => modal.opened)
            compare(modal.isPopup, data.popup)
            const body = findChild(modal.contentItem, "adaptiveBody")
            compare(body.isPopup, data.popup)
            if (data.popup)
                compare(modal.x, 32)
            else
                compare(modal.height, area.height)
            Modals.closeEnclosing(body, "fertig")
            tryCompare(testCase.results, "length", 1)
            compare(testCase.results[0], "fertig")
        }
    }
}
