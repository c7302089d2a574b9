import QtQuick
import QtTest
import Larko.Components

// Layout helpers: reversed list items, width limits.
Item {
    id: testCase
    width: 1200
    height: 400

    Component {
        id: listComponent
        SliverBodyListItems {
            width: 300
            items: ["erste", "zweite", "dritte"]
            spacingBelow: 4
            delegate: Component {
                Rectangle { property var item; property int index; readonly property string text: item; implicitHeight: 20 }
            }
        }
    }
    Component {
        id: limitedComponent
        LimitedContainerPadded {
            width: 1200
            height: 100
            Rectangle { objectName: "content"; anchors.fill: parent }
        }
    }

    TestCase {
        id: tc
        name: "Layout"
        when: windowShown

        function texts(list) {
            const out = []
            for (let i = 0; i < list.children.length; ++i) {
                const slot = list.children[i]
                if (slot.built)
                    out.push(slot.built.text)
            }
            return out
        }

        function test_itemsInOrderOrReversed_data() {
            return [
                { tag: "in order", reverse: false, expected: ["erste", "zweite", "dritte"] },
                { tag: "reversed", reverse: true, expected: ["dritte", "zweite", "erste"] },
            ]
        }
        function test_itemsInOrderOrReversed(data) {
            const list = createTemporaryObject(listComponent, testCase, { reverse: data.reverse })
            tryCompare(list, "implicitHeight", 3 * 24)
            compare(texts(list), data.expected)
        }

        function test_paddedContainerIsAtMost800Wide() {
            const limited = createTemporaryObject(limitedComponent, testCase)
            const content = findChild(limited, "content")
            compare(content.width, 800)
            compare(content.mapToItem(limited, 0, 0).x, 200)
        }
    }
}
