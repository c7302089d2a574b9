import QtQuick
import QtTest
import Larko.Components

// StyledTextfield: every edit and Enter reach the caller as signals, in a line and in an area.
Item {
    id: testCase
    width: 400
    height: 300

    Component {
        id: fieldComponent
        StyledTextfield {
            width: 300
            property var changes: []
            property var submits: []
            onChange: function(newText) { changes.push(newText) }
            onSubmit: function(text) { submits.push(text) }
        }
    }

    TestCase {
        name: "StyledTextfield"
        when: windowShown

        function focused(properties) {
            const field = createTemporaryObject(fieldComponent, testCase, properties)
            field.forceInputFocus()
            tryVerify(() => field.input.activeFocus)
            return field
        }

        function test_editsAndEnterAreSignalled_data() {
            return [
                { tag: "line", maxLines: 1 },
                { tag: "area", maxLines: 4 },
            ]
        }
        function test_editsAndEnterAreSignalled(data) {
            const field = focused({ maxLines: data.maxLines })
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(field.changes, ["a", "ab"])
            compare(field.text, "ab")
            keyClick(Qt.Key_Return)
            compare(field.submits, ["ab"])
            compare(field.text, "ab", "Enter adds no line")
        }

        function test_shiftEnterStartsALineInAnArea() {
            const field = focused({ maxLines: 4 })
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_Return, Qt.ShiftModifier)
            compare(field.submits, [])
            compare(field.text, "a\n")
        }
    }
}
