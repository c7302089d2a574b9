import QtQuick
import QtTest
import Larko.Components

// Tappable and the controls built on it: press scaling, the spring-back of a held press,
// keyboard activation, disabled buttons, tiles and chips.
Item {
    id: testCase
    width: 400
    height: 400

    property int activations: 0

    Component {
        id: tappableComponent
        Tappable {
            width: 120
            height: 40
            action: function() { testCase.activations += 1 }
        }
    }
    Component {
        id: buttonComponent
        Button { label: "Speichern"; width: 120 }
    }
    Component {
        id: switchTileComponent
        SwitchTile {
            width: 300
            title: "Training"
            property var received: []
            onChange: function(v) { received.push(v); value = v }
        }
    }
    Component {
        id: tileComponent
        Tile { width: 300; title: "Row"; showArrow: true }
    }
    Component {
        id: chipComponent
        TappableChip { text: "Kopieren"; icon: "check"; action: function() {} }
    }

    TestCase {
        id: tc
        name: "Tappable"
        when: windowShown

        function init() {
            testCase.activations = 0
        }

        // Screen readers see every clickable as a button, named by its tooltip or its text.
        function test_accessibleNameAndRole_data() {
            return [
                { tag: "tooltip", component: tappableComponent, props: { tooltip: "Einstellungen" }, name: "Einstellungen" },
                { tag: "button label", component: buttonComponent, props: {}, name: "Speichern" },
                { tag: "tile title", component: tileComponent, props: {}, name: "Row" },
                { tag: "chip text", component: chipComponent, props: {}, name: "Kopieren" },
            ]
        }
        function test_accessibleNameAndRole(data) {
            const item = createTemporaryObject(data.component, testCase, data.props)
            compare(item.Accessible.role, Accessible.Button)
            compare(item.Accessible.name, data.name)
        }

        // A screen reader presses through the bus: once per press, and checkable elements
        // (switches, choices) answer the toggle action the same way.
        function test_accessibleActionsActOnce_data() {
            return [
                { tag: "press", component: tappableComponent, checkable: false },
                { tag: "switch tile press", component: switchTileComponent, checkable: true },
                { tag: "switch tile toggle", component: switchTileComponent, checkable: true, toggle: true },
            ]
        }
        function test_accessibleActionsActOnce(data) {
            const item = createTemporaryObject(data.component, testCase)
            if (data.toggle)
                item.Accessible.toggleAction()
            else
                item.Accessible.pressAction()
            if (data.checkable) {
                compare(item.received, [true])
                compare(item.Accessible.role, Accessible.CheckBox)
                verify(item.Accessible.checked, "the tile reports the new value")
                compare(item.Accessible.name, "Training")
            } else {
                compare(testCase.activations, 1)
            }
        }

        // Text on its fill at least 4.5:1, a control's edge against the page and the cards at
        // least 3:1, in both themes.
        function luminance(c) {
            const channel = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
        }
        function contrast(a, b) {
            const la = luminance(a), lb = luminance(b)
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
        }
        function test_coloursContrast_data() {
            const rows = []
            for (const dark of [false, true]) {
                const theme = dark ? "dark" : "light"
                rows.push({ tag: "primary button, " + theme, dark: dark, type: ButtonType.ButtonType.primary })
                rows.push({ tag: "destructive button, " + theme, dark: dark, type: ButtonType.ButtonType.destructive })
                rows.push({ tag: "secondary button, " + theme, dark: dark, type: ButtonType.ButtonType.secondary })
                rows.push({ tag: "switch, " + theme, dark: dark, switchTile: true })
            }
            return rows
        }
        function test_coloursContrast(data) {
            ComponentsContext.brightness = data.dark ? 1 : 0
            if (data.switchTile) {
                const tile = createTemporaryObject(switchTileComponent, testCase)
                const track = findChild(tile, "switchTrack")
                const knob = findChild(tile, "switchKnob")
                for (const on of [false, true]) {
                    tile.value = on
                    for (const ground of [Theme.background, Theme.card])
                        verify(contrast(track.color, ground) >= 3, "track " + track.color + " on " + ground)
                    verify(contrast(knob.color, track.color) >= 3, "knob " + knob.color + " on " + track.color)
                }
            } else {
                const button = createTemporaryObject(buttonComponent, testCase, { buttonType: data.type })
                const ratio = contrast(button.foreground, button.backgroundColor)
                verify(ratio >= 4.5, button.foreground + " on " + button.backgroundColor + ": " + ratio.toFixed(2))
            }
            ComponentsContext.brightness = 0
        }

        function test_pressShrinksAndReleaseActivates() {
            const tappable = createTemporaryObject(tappableComponent, testCase)
            mousePress(tappable)
            tryCompare(tappable, "scale", 0.8, 1000)
            compare(testCase.activations, 0, "a press alone runs nothing")
            mouseRelease(tappable)
            tryCompare(tappable, "scale", 1.0, 1000)
            compare(testCase.activations, 1)
        }

        function test_heldPressSpringsBackAfterOneSecond() {
            const tappable = createTemporaryObject(tappableComponent, testCase)
            mousePress(tappable)
            tryCompare(tappable, "scale", 0.8, 1000)
            verify(tappable.pressed)
            tryCompare(tappable, "scale", 1.0, 2000)
            verify(tappable.pressed, "still held while back at full size")
            mouseRelease(tappable)
        }

        function test_keyboardActivates_data() {
            return [
                { tag: "Return", key: Qt.Key_Return },
                { tag: "Enter", key: Qt.Key_Enter },
                { tag: "Space", key: Qt.Key_Space },
            ]
        }
        function test_keyboardActivates(data) {
            const tappable = createTemporaryObject(tappableComponent, testCase)
            tappable.forceActiveFocus()
            verify(tappable.activeFocus)
            keyClick(data.key)
            compare(testCase.activations, 1)
            verify(tappable.shrunk, "keyboard activation scales down")
            tryCompare(tappable, "scale", 1.0, 1000)
        }

        function test_scalingCanBeSwitchedOff() {
            const tappable = createTemporaryObject(tappableComponent, testCase, { scaleOnPress: false })
            mousePress(tappable)
            wait(250)
            compare(tappable.scale, 1.0)
            mouseRelease(tappable)
            compare(testCase.activations, 1)
        }

        function test_buttonWithoutActionIsDisabledAndIgnoresEnter() {
            const button = createTemporaryObject(buttonComponent, testCase)
            verify(!button.enabled)
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            mouseClick(button)
            button.action = function() { testCase.activations += 1 }
            verify(button.enabled)
            compare(testCase.activations, 0)
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(testCase.activations, 1)
            button.action = null
            keyClick(Qt.Key_Return)
            compare(testCase.activations, 1, "an action taken away leaves the button inert")
        }

        function test_buttonIconColour_data() {
            return [
                { tag: "primary, light", type: ButtonType.ButtonType.primary, dark: false, colour: "#ffffff" },
                { tag: "primary, dark", type: ButtonType.ButtonType.primary, dark: true, colour: "#0a1a33" },
                { tag: "destructive, light", type: ButtonType.ButtonType.destructive, dark: false, colour: "#ffffff" },
                { tag: "secondary, light", type: ButtonType.ButtonType.secondary, dark: false, colour: "#000000" },
                { tag: "outline, light", type: ButtonType.ButtonType.outline, dark: false, colour: "#000000" },
                { tag: "outline, dark", type: ButtonType.ButtonType.outline, dark: true, colour: "#ffffff" },
            ]
        }
        function test_buttonIconColour(data) {
            ComponentsContext.brightness = data.dark ? 1 : 0
            const button = createTemporaryObject(buttonComponent, testCase, { buttonType: data.type, icon: "check" })
            compare(String(findChild(button, "buttonIcon").color), data.colour)
            ComponentsContext.brightness = 0
        }

        function test_switchTileTogglesFromAnywhere() {
            const tile = createTemporaryObject(switchTileComponent, testCase)
            mouseClick(tile, 20, tile.height / 2)
            compare(tile.received, [true])
            const toggle = findChild(tile, "switchTileSwitch")
            mouseClick(toggle)
            compare(tile.received, [true, false], "a click on the switch is a click on the tile")
            compare(toggle.checked, false)
        }

        function test_tileRunsActionOnlyWhenEnabled() {
            const tile = createTemporaryObject(tileComponent, testCase, {
                action: function() { testCase.activations += 1 }
            })
            mouseClick(tile)
            compare(testCase.activations, 1)
            tile.enabled = false
            mouseClick(tile)
            compare(testCase.activations, 1)
            compare(findChild(tile, "tileArrow").opacity, 0.5)
        }

        function test_chipUnderlinedWhileHovered() {
            const chip = createTemporaryObject(chipComponent, testCase, { x: 50, y: 200 })
            const label = findChild(chip, "chipText")
            verify(!label.font.underline)
            mouseMove(chip, chip.width / 2, chip.height / 2)
            tryVerify(() => label.font.underline)
            mouseMove(testCase, 5, 5)
            tryVerify(() => !label.font.underline)
        }
    }
}
