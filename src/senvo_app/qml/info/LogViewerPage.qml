pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Utils
import Larko.Components
import Senvo.App

// The log viewer: the window's title bar above the process's log lines, always dark. New lines
// appear as they are logged (the view stays at the end while it is there); the filter keeps
// the lines containing its text; the lines shown can be copied or saved (to the documents folder). The filter has the
// keyboard focus from the start.
FocusScope {
    id: page

    required property WindowActions windowActions
    required property LogHistoryModel logHistory

    readonly property color backgroundColor: "#FF212121"
    readonly property color cardColor: "#FF313131"
    readonly property color textColor: "white"

    objectName: "logViewerPage"

    function goBack(): void { Navigator.closePage(page, undefined) }

    HeaderBand {
        id: band
        DesktopHeader {
            anchors.fill: parent
            windowActions: page.windowActions
        }
    }

    LogFilterModel {
        id: lines
        objectName: "logLines"
        log: page.logHistory
        query: filterField.text
    }

    Rectangle {
        anchors.top: band.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        color: page.backgroundColor

        Item {
            id: bar
            width: parent.width
            height: 52

            Tappable {
                id: back
                objectName: "logViewerBack"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 8
                tooltip: "Zurück"
                action: () => page.goBack()
                LarkoIcon {
                    anchors.centerIn: parent
                    name: "back"
                    color: page.textColor
                }
            }
            Label {
                objectName: "logViewerTitle"
                anchors.left: back.right
                anchors.leftMargin: 8
                anchors.right: actions.left
                anchors.verticalCenter: parent.verticalCenter
                text: "Log"
                color: page.textColor
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Tappable {
                    objectName: "logCopyAll"
                    width: 36
                    height: 36
                    radius: 8
                    tooltip: "Alles kopieren"
                    action: () => {
                        lines.copyAll()
                        ToastCenter.showToast("Log in die Zwischenablage kopiert", "",
                                              ToastType.ToastType.success, 3000)
                    }
                    LarkoIcon {
                        anchors.centerIn: parent
                        name: "copy"
                        color: page.textColor
                    }
                }
                Tappable {
                    objectName: "logSave"
                    width: 36
                    height: 36
                    radius: 8
                    tooltip: "In Datei speichern"
                    action: () => {
                        const path = lines.saveToDocuments()
                        if (path.length > 0)
                            ToastCenter.showToast("Log gespeichert", path,
                                                  ToastType.ToastType.success, 5000)
                        else
                            ToastCenter.showToast("Log konnte nicht gespeichert werden", "",
                                                  ToastType.ToastType.error, 0)
                    }
                    // A downward arrow onto a line: save.
                    LarkoIcon {
                        anchors.centerIn: parent
                        name: "back"
                        rotation: -90
                        color: page.textColor
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 29
                        width: 16
                        height: 2
                        color: page.textColor
                    }
                }
            }
        }

        TextField {
            id: filterField
            objectName: "logFilter"
            focus: true
            anchors.top: bar.bottom
            x: 12
            width: parent.width - 24
            height: 40
            placeholderText: "Filtern"
            Accessible.name: "Filtern"
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.5)
            color: page.textColor
            selectionColor: "#FF5A5A5A"
            selectedTextColor: page.textColor
            font.pixelSize: 14
            leftPadding: 12
            background: Rectangle {
                color: page.cardColor
                radius: 8
                border.width: filterField.activeFocus ? 1 : 0
                border.color: Qt.rgba(1, 1, 1, 0.4)
            }
        }

        ListView {
            id: list
            objectName: "logList"
            anchors.top: filterField.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            clip: true
            model: lines
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // Follows new lines while the end is in view.
            property bool following: true
            onMovementEnded: following = atYEnd
            onCountChanged: if (following) toEnd.restart()
            // After the view has laid out the new rows.
            Timer {
                id: toEnd
                interval: 0
                onTriggered: list.positionViewAtEnd()
            }
            Component.onCompleted: positionViewAtEnd()

            delegate: Rectangle {
                id: card
                required property string line

                objectName: "logLine"
                x: 12
                width: list.width - 24
                height: lineText.implicitHeight + 8
                radius: 4
                color: page.cardColor

                Text {
                    id: lineText
                    x: 8
                    y: 4
                    width: card.width - 16
                    text: card.line
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    color: page.textColor
                    font.family: "monospace"
                    font.pixelSize: 12
                }
            }

            Label {
                objectName: "logEmpty"
                anchors.centerIn: parent
                visible: lines.count === 0
                text: filterField.text.length > 0 ? "Keine passenden Zeilen" : "Noch keine Zeilen"
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
    }

    Shortcut {
        sequences: ["Esc", "Alt+Left"]
        onActivated: page.goBack()
    }
}
