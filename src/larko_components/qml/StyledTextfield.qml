pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components

// A labelled text field of the kit. Obscured text shows "•"; more than one line makes it a
// growing text area (Shift+Enter for a new line, Enter submits).
ColumnLayout {
    id: field

    property string text: ""
    property string label: ""
    property string hint: ""
    property int inputMethodHints: Qt.ImhNone
    property bool obscure: false
    property int minLines: 1
    property int maxLines: 1
    // Restricts what can be typed (single-line fields).
    property var validator: null
    property Component prefix: null
    property Component suffix: null
    readonly property bool multiline: maxLines > 1 || minLines > 1
    // What a screen reader calls the field: its label, or its hint without one.
    property string accessibleName: label.length > 0 ? label : hint
    readonly property Item input: inputSlot.item

    // With the new text on every edit, and on Enter.
    signal change(string newText)
    signal submit(string text)

    spacing: 6

    function forceInputFocus(): void {
        if (field.input)
            field.input.forceActiveFocus()
    }

    function edited(newText: string): void {
        field.text = newText
        field.change(newText)
    }

    Label {
        visible: field.label.length > 0
        text: field.label
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Math.max(40, inputSlot.implicitHeight + 4)
        implicitWidth: 240
        radius: 8
        color: Theme.card
        border.width: field.input && field.input.activeFocus ? 2 : 1
        border.color: field.input && field.input.activeFocus ? Theme.primary : Theme.outline
        opacity: field.enabled ? 1 : 0.5

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 6
            ComponentSlot { active: field.prefix !== null; sourceComponent: field.prefix }
            // Not a Loader: in Qt 6.4 it cannot build the components of a Bound file.
            ComponentSlot {
                id: inputSlot
                Layout.fillWidth: true
                fillWidth: true
                sourceComponent: field.multiline ? areaComponent : lineComponent
            }
            ComponentSlot { active: field.suffix !== null; sourceComponent: field.suffix }
        }
    }

    Component {
        id: lineComponent
        TextField {
            objectName: "styledTextfieldInput"
            // Assistive technology names the input by it and reads the text as shown, dots
            // while hidden (larko::installTextFieldAccessibility): Qt would hand over the
            // clear password and drop the name of a password edit.
            readonly property string accessibleTextLabel: field.accessibleName
            text: field.text
            echoMode: field.obscure ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            placeholderText: field.hint
            placeholderTextColor: Theme.secondaryText
            color: Theme.text
            background: null
            validator: field.validator
            inputMethodHints: field.obscure
                ? field.inputMethodHints | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                : field.inputMethodHints
            Accessible.name: field.accessibleName
            onTextEdited: field.edited(text)
            onAccepted: field.submit(field.text)
        }
    }

    Component {
        id: areaComponent
        TextArea {
            id: area
            objectName: "styledTextfieldInput"
            readonly property real lineHeight: font.pixelSize * 1.4
            text: field.text
            placeholderText: field.hint
            placeholderTextColor: Theme.secondaryText
            color: Theme.text
            background: null
            wrapMode: TextEdit.Wrap
            inputMethodHints: field.inputMethodHints
            Accessible.name: field.accessibleName
            implicitHeight: Math.min(Math.max(contentHeight, field.minLines * lineHeight),
                                     field.maxLines * lineHeight) + topPadding + bottomPadding
            onTextChanged: if (text !== field.text) field.edited(text)
            // Tab leaves the area as it leaves every other field: typed into it, it would hold
            // a keyboard user in the field and put tab characters into the text.
            Keys.onTabPressed: (event) => {
                event.accepted = true
                area.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
            }
            Keys.onBacktabPressed: (event) => {
                event.accepted = true
                area.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            }
            Keys.onPressed: (event) => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && !(event.modifiers & Qt.ShiftModifier)) {
                    event.accepted = true
                    field.submit(field.text)
                }
            }
        }
    }
}
