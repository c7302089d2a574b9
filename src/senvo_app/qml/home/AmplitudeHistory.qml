pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components

// The latest 100 input levels as bars, newest on the right; a shorter history is padded with
// flat grey slots on the left.
Item {
    id: history

    // Levels between 0 and 1, oldest first.
    required property list<real> amplitudes
    readonly property int slotCount: 100
    readonly property real barMargin: width / slotCount * 0.2
    readonly property real slotWidth: width / slotCount
    // One entry per slot: a level, or null for an empty slot.
    readonly property var slotValues: history.windowed(history.amplitudes)

    function windowed(values: var): var {
        const slots = []
        const first = values.length - history.slotCount
        for (let i = 0; i < history.slotCount; ++i)
            slots.push(first + i >= 0 ? values[first + i] : null)
        return slots
    }
    function barHeight(value: var): real {
        return value === null ? 2 : Math.max(2, Math.min(24, value * 20))
    }

    implicitHeight: 24

    Repeater {
        objectName: "amplitudeBars"
        model: history.slotCount

        Rectangle {
            required property int index
            readonly property var value: history.slotValues[index]

            x: index * history.slotWidth + history.barMargin
            y: (history.height - height) / 2
            width: history.slotWidth - 2 * history.barMargin
            height: history.barHeight(value)
            color: value === null ? "#9E9E9E" : (Theme.isDark ? "white" : "black")
        }
    }
}
