import QtQuick
import QtTest
import Larko.Components

// The floating layers of a hover popup: placement, staying open across child and layers,
// closing shortly after the pointer left all of them, the hide action.
Item {
    id: testCase
    width: 600
    height: 400

    Component {
        id: rowComponent
        HoverPopup2 {
            x: 40
            y: 120
            width: 400
            height: 60
            child: Component {
                Rectangle { property bool hovered: false; color: hovered ? "grey" : "white" }
            }
            topContent: Component {
                Rectangle { property var hide; implicitWidth: 80; implicitHeight: 24; color: "teal" }
            }
            bottomContent: Component {
                Rectangle {
                    id: actionBar
                    property var hide
                    objectName: "actionBar"
                    implicitWidth: 120
                    implicitHeight: 36
                    color: "orange"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            const hide = actionBar.hide
                            hide()
                        }
                    }
                }
            }
        }
    }

    TestCase {
        id: tc
        name: "HoverPopup2"
        when: windowShown

        function init() {
            mouseMove(testCase, 2, 2)
        }

        function test_layersPlacedAroundTheChild() {
            const row = createTemporaryObject(rowComponent, testCase)
            mouseMove(row, 200, 30)
            tryVerify(() => row.layersShown)
            const top = findChild(row, "hoverPopupTop")
            const bottom = findChild(row, "hoverPopupBottom")
            tryVerify(() => top.opened && bottom.opened)
            compare(top.x, 40 - 8)
            compare(top.y, 120 - 16)
            compare(bottom.y, 120 + 60 - 16)
            compare(testCase.width - (bottom.x + bottom.width), 40)
        }

        function test_pointerOnLayerKeepsThemOpenAndLeavingClosesThem() {
            const row = createTemporaryObject(rowComponent, testCase)
            mouseMove(row, 200, 30)
            tryVerify(() => row.layersShown)
            const bottom = findChild(row, "hoverPopupBottom")
            tryVerify(() => bottom.opened)
            // Onto the part of the bar that lies below the row.
            const onBar = bottom.contentItem.mapToItem(testCase, bottom.width / 2, bottom.height - 4)
            mouseMove(testCase, onBar.x, onBar.y)
            wait(50)
            verify(row.layersShown, "moving onto the bar keeps it open")
            mouseMove(testCase, 5, 390)
            verify(row.layersShown, "not removed at once")
            tryVerify(() => !row.layersShown, 500)
        }

        function test_hideActionRemovesBothLayers() {
            const row = createTemporaryObject(rowComponent, testCase)
            mouseMove(row, 200, 30)
            const bottom = findChild(row, "hoverPopupBottom")
            tryVerify(() => bottom.opened)
            const bar = findChild(bottom.contentItem, "actionBar")
            mouseClick(bar, bar.width / 2, bar.height - 4)
            verify(!row.layersShown)
            tryVerify(() => !bottom.visible && !findChild(row, "hoverPopupTop").visible)
        }

        // A click on the part of the bar over the row: uncovered, the row must not open the
        // layers again until the pointer has left it and come back.
        function test_hideOverTheChildKeepsThemClosedUntilThePointerLeaves() {
            const row = createTemporaryObject(rowComponent, testCase)
            mouseMove(row, 200, 30)
            const bottom = findChild(row, "hoverPopupBottom")
            tryVerify(() => bottom.opened)
            const bar = findChild(bottom.contentItem, "actionBar")
            mouseClick(bar, bar.width / 2, 4)
            tryVerify(() => !bottom.visible)
            const overRow = bar.mapToItem(row, bar.width / 2, 5)
            mouseMove(row, overRow.x, overRow.y)
            mouseMove(row, overRow.x - 3, overRow.y)
            wait(100)
            verify(!row.layersShown, "still hidden while the pointer stays on the row")
            mouseMove(testCase, 5, 390)
            mouseMove(row, 200, 30)
            tryVerify(() => row.layersShown)
        }
    }
}
