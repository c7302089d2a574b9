pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// Every dictation of this run, newest at the bottom next to a record control, with copy,
// delete and "Senden" on each. The settings' hotkey works here while the window has the focus.
AuthenticatedDesktopContainer {
    id: page

    objectName: "historyPage"
    pageState: NavigationPage.NavigationPage.History
    title: "Historie"

    HotkeyFocusHandled {
        anchors.fill: parent
        dictationBloc: page.core.dictationBloc
        hotkeys: page.appCore.appSettingsBloc.appSettings.hotkeys

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            HistorySliverList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                recordings: page.core.recordings
                actions: page.core.recordingActions
                pendingActions: page.core.pendingActions
                onSendRequested: (recordingId) => {
                    page.core.recordingDetailsBloc.loadRecording(recordingId)
                    page.core.navigationBloc.openRecordingDetails(recordingId)
                }
            }

            Rectangle {
                objectName: "historyRecordCard"
                Layout.fillWidth: true
                Layout.maximumWidth: 800 - 32
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 16
                Layout.preferredHeight: bar.implicitHeight
                radius: Theme.cardRadius
                color: Theme.card

                RecordingContainer {
                    id: bar
                    anchors.fill: parent
                    dictationBloc: page.core.dictationBloc
                    hotkeyText: page.core.hotkeyBloc.hotkeyText
                }
            }
        }
    }
}
