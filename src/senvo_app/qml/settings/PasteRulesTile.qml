pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// "Einfügen je Anwendung": how text reaches each application. A click opens the rules: the
// user's own (profile changeable, removable), a form to add one, and the built-in ones.
SettingsTile {
    id: tile

    required property PasteRulesSetting setting
    readonly property int ownCount: setting.ownRules.count
    // The profiles as stored, with their labels, in the order they are offered.
    readonly property var profiles: [
        { profile: "standard", label: "Standard (Strg+V)" },
        { profile: "terminal", label: "Terminal (Strg+Umschalt+V)" },
        { profile: "typing", label: "Tippen (ohne Zwischenablage)" }
    ]

    function labelOf(profile: string): string {
        const found = tile.profiles.find(p => p.profile === profile)
        return found ? found.label : profile
    }

    objectName: "pasteRulesTile"
    title: "Einfügen je Anwendung"
    subtitle: ownCount === 0 ? "Keine eigenen Regeln"
                             : ownCount === 1 ? "1 eigene Regel" : ownCount + " eigene Regeln"
    showArrow: true
    action: function() { Modals.show(tile, rulesModal, {}, null) }

    // One choice among the profiles: `chosen` is the profile's name; `chose(profile)` runs when
    // another one is picked. `application` names the rule for screen readers.
    component ProfileChoice: Flow {
        id: choice
        property string chosen
        property string application: ""
        signal chose(string profile)

        spacing: 6
        Repeater {
            model: tile.profiles
            delegate: Tappable {
                id: option
                required property var modelData
                readonly property bool selected: choice.chosen === option.modelData.profile

                objectName: "pasteProfile_" + modelData.profile
                Accessible.role: Accessible.RadioButton
                Accessible.name: choice.application.length > 0
                                 ? choice.application + ": " + modelData.label : modelData.label
                Accessible.checked: selected
                scaleOnPress: false
                implicitWidth: optionLabel.implicitWidth + 20
                implicitHeight: 32
                backgroundColor: selected ? Theme.withAlpha(Theme.primary, 0.15) : "transparent"
                borderColor: selected ? Theme.primary : Theme.outline
                borderWidth: 1
                radius: 8
                action: function() { choice.chose(option.modelData.profile) }

                Label {
                    id: optionLabel
                    anchors.centerIn: parent
                    text: option.modelData.label
                    color: option.selected ? Theme.primary : Theme.text
                    font.pixelSize: 13
                    font.bold: option.selected
                }
            }
        }
    }

    component Heading: Label {
        color: Theme.text
        font.pixelSize: 15
        font.weight: Font.DemiBold
    }

    Component {
        id: rulesModal
        Modal {
            id: modal
            property string refusal: ""
            property string newProfile: "typing"

            function addRule(): void {
                modal.refusal = tile.setting.add(applicationField.text, modal.newProfile)
                if (modal.refusal.length === 0)
                    applicationField.edited("")
                applicationField.forceInputFocus()
            }

            objectName: "pasteRulesModal"
            title: "Einfügen je Anwendung"
            modalType: ModalType.ModalType.dialog

            Column {
                width: parent ? parent.width : 0
                spacing: 8

                Heading { text: "Eigene Regeln" }
                Label {
                    objectName: "pasteRulesNone"
                    width: parent.width
                    visible: tile.ownCount === 0
                    text: "Noch keine eigenen Regeln. Sie gelten vor den eingebauten."
                    color: Theme.secondaryText
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: tile.setting.ownRules
                    delegate: Rectangle {
                        id: rule
                        required property string application
                        required property string profile

                        objectName: "pasteRule"
                        width: parent ? parent.width : 0
                        implicitHeight: ruleColumn.implicitHeight + 16
                        radius: Theme.cardRadius
                        color: Theme.card

                        Column {
                            id: ruleColumn
                            x: 12
                            y: 8
                            width: parent.width - 24
                            spacing: 6
                            RowLayout {
                                width: parent.width
                                Label {
                                    objectName: "pasteRuleApplication"
                                    Layout.fillWidth: true
                                    // Typed by the user: never read as markup.
                                    text: rule.application
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.pixelSize: 15
                                }
                                // Text rather than an icon: the software renderer draws icons
                                // of a scrolled modal outside its edge.
                                Button {
                                    objectName: "pasteRuleRemove"
                                    implicitHeight: 32
                                    label: "Entfernen"
                                    tooltip: "Regel für " + rule.application + " entfernen"
                                    buttonType: ButtonType.ButtonType.outline
                                    action: function() { tile.setting.remove(rule.application) }
                                }
                            }
                            ProfileChoice {
                                width: parent.width
                                application: rule.application
                                chosen: rule.profile
                                onChose: (profile) => tile.setting.changeProfile(rule.application, profile)
                            }
                        }
                    }
                }

                Gap { size: 8 }
                Heading { text: "Neue Regel" }
                Label {
                    width: parent.width
                    text: "Die Anwendung mit ihrer Fensterklasse oder ihrer Programmdatei."
                    color: Theme.secondaryText
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                StyledTextfield {
                    id: applicationField
                    objectName: "pasteRuleApplicationField"
                    width: parent.width
                    label: "Anwendung"
                    hint: "z. B. xterm oder mstsc.exe"
                    onChange: modal.refusal = ""
                    onSubmit: modal.addRule()
                }
                Label {
                    objectName: "pasteRuleRefusal"
                    width: parent.width
                    visible: modal.refusal.length > 0
                    text: modal.refusal
                    color: Theme.errorText
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: modal.refusal
                }
                ProfileChoice {
                    width: parent.width
                    chosen: modal.newProfile
                    onChose: (profile) => modal.newProfile = profile
                }
                Button {
                    objectName: "pasteRuleAdd"
                    label: "Hinzufügen"
                    action: () => modal.addRule()
                }

                Gap { size: 8 }
                Heading { text: "Eingebaute Regeln" }
                Repeater {
                    model: tile.profiles.filter(p => p.profile !== "standard")
                    delegate: Column {
                        id: group
                        required property var modelData
                        width: parent ? parent.width : 0
                        spacing: 2
                        Label {
                            text: group.modelData.label
                            color: Theme.text
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Label {
                            objectName: "pasteRulesBuiltIn_" + group.modelData.profile
                            width: parent.width
                            text: tile.setting.builtInApplications(group.modelData.profile).join(", ")
                            color: Theme.secondaryText
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                }
                Gap { size: 8 }
            }
        }
    }
}
