pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// The page switcher of the signed-in app: the page of the navigation state, replaced at once
// (no transition) when the state changes, on a transparent surface. A focus scope, so that the
// keyboard focus the app gives it reaches the page's own focused part (the in-window hotkey).
FocusScope {
    id: pages

    required property AuthenticatedCore core
    required property AppCore appCore

    readonly property int page: core.navigationBloc.page

    objectName: "signedInPages"

    // A ComponentSlot rather than a Loader: Qt 6.4's Loader refuses components of bound files.
    ComponentSlot {
        objectName: "currentPage"
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        sourceComponent: {
            switch (pages.page) {
            case NavigationPage.NavigationPage.History:
                return historyPage
            case NavigationPage.NavigationPage.Settings:
                return settingsPage
            case NavigationPage.NavigationPage.Account:
                return accountPage
            case NavigationPage.NavigationPage.Feedback:
                return feedbackPage
            case NavigationPage.NavigationPage.RecordingDetails:
                return recordingDetailsPage
            default:
                return homePage
            }
        }
    }

    // The page shown first is named; the others are made from their files when first shown, so
    // that the signed-in app's first frame does not wait for them (the details page brings the
    // file dialogs and the player).
    Component {
        id: homePage
        HomePage {
            core: pages.core
            appCore: pages.appCore
        }
    }
    Component {
        id: historyPage
        PageFromFile {
            file: Qt.resolvedUrl("pages/HistoryPage.qml")
            initialProperties: ({ core: pages.core, appCore: pages.appCore })
        }
    }
    Component {
        id: settingsPage
        SettingsPage {
            core: pages.core
            appCore: pages.appCore
            showDictationSection: true
            accountSection: Component {
                SettingsSection {
                    objectName: "settingsSectionAccount"
                    title: "Account"
                    AccountTile {
                        userBloc: pages.core.userBloc
                        navigationBloc: pages.core.navigationBloc
                    }
                }
            }
            privacySection: Component {
                SettingsSection {
                    objectName: "settingsSectionPrivacy"
                    title: "Datenschutz"
                    UseRecordingsInTrainingTile { userBloc: pages.core.userBloc }
                }
            }
        }
    }
    Component {
        id: accountPage
        PageFromFile {
            file: Qt.resolvedUrl("account/AccountPage.qml")
            initialProperties: ({ core: pages.core, appCore: pages.appCore })
        }
    }
    Component {
        id: feedbackPage
        PageFromFile {
            file: Qt.resolvedUrl("account/FeedbackPage.qml")
            initialProperties: ({ core: pages.core, appCore: pages.appCore })
        }
    }
    Component {
        id: recordingDetailsPage
        PageFromFile {
            file: Qt.resolvedUrl("pages/RecordingDetailsPage.qml")
            initialProperties: ({ core: pages.core, appCore: pages.appCore })
        }
    }
}
