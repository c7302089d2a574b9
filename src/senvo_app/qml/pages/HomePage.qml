pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Larko.Components
import Senvo.Data
import Senvo.App

// The page the signed-in user sees most. The standard form lists this run's dictations above
// the recording bar; the compact form is the header and the bar alone. The settings' hotkey
// works here while the window has the focus, and a drag on any empty part moves the window.
Item {
    id: page

    required property AuthenticatedCore core
    required property AppCore appCore

    readonly property bool compact: appCore.appSettingsBloc.appSettings.homePageType
                                    === HomePageType.HomePageType.small

    objectName: "homePage"

    WindowDragArea {
        anchors.fill: parent
        windowActions: page.appCore.window

        HotkeyFocusHandled {
            anchors.fill: parent
            dictationBloc: page.core.dictationBloc
            hotkeys: page.appCore.appSettingsBloc.appSettings.hotkeys

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                HeaderBand {
                    Layout.fillWidth: true
                    Layout.preferredHeight: height
                    AuthenticatedDesktopHeader {
                        anchors.fill: parent
                        core: page.core
                        appCore: page.appCore
                    }
                }

                // Built only in the standard form: the compact window has no room for it.
                ComponentSlot {
                    objectName: "homeRecordings"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    fillWidth: true
                    fillHeight: true
                    visible: !page.compact
                    active: !page.compact
                    sourceComponent: HistorySliverList {
                        id: list
                        recordings: page.core.recordings
                        actions: page.core.recordingActions
                        pendingActions: page.core.pendingActions
                        onSendRequested: (recordingId) => {
                            page.core.recordingDetailsBloc.loadRecording(recordingId)
                            page.core.navigationBloc.openRecordingDetails(recordingId)
                        }
                        Connections {
                            target: page.core.dictationBloc
                            function onScrollToNewestRequested() { list.scrollToNewest(true) }
                        }
                    }
                }
                Gap {
                    visible: page.compact
                    size: 8
                }

                RecordingContainer {
                    Layout.fillWidth: true
                    dictationBloc: page.core.dictationBloc
                    hotkeyText: page.core.hotkeyBloc.hotkeyText
                    compact: page.compact
                    onHistoryRequested: page.core.navigationBloc.changePage(
                                            NavigationPage.NavigationPage.History)
                }
            }
        }
    }
}
