pragma ComponentBehavior: Bound
import QtQuick
import Larko.Utils
import Larko.Components
import Senvo.App

// The signed-out app: the login controllers above the signed-out page switcher, which shows the
// page of the login state, replaced at once (no transition) on a transparent surface.
MultiBlocProvider {
    id: app

    required property LoginCore core
    required property AppCore appCore

    // The root this app was built for. The loader clears `core` before it drops the app; the
    // pages keep the root they were built with until they go.
    property LoginCore builtFor: null

    objectName: "loginApp"
    definers: core ? core.blocDefiners : []
    Component.onCompleted: builtFor = core

    App {
        brightness: app.appCore.look.brightness
        locale: app.appCore.look.localeName
        home: Component {
            FocusScope {
                id: pages
                objectName: "loginPages"

                readonly property int loginState: app.builtFor && app.builtFor.loginBloc
                                                  ? app.builtFor.loginBloc.state
                                                  : LoginState.LoginState.overview

                // A ComponentSlot rather than a Loader: Qt 6.4's Loader refuses components of
                // bound files.
                ComponentSlot {
                    objectName: "currentLoginPage"
                    anchors.fill: parent
                    fillWidth: true
                    fillHeight: true
                    focus: true
                    active: app.builtFor !== null
                    sourceComponent: {
                        switch (pages.loginState) {
                        case LoginState.LoginState.signInEmail:
                            return signInEmailPage
                        case LoginState.LoginState.signUpEmail:
                            return signUpEmailPage
                        case LoginState.LoginState.settings:
                            return settingsPage
                        default:
                            return overviewPage
                        }
                    }
                }
            }
        }
    }

    Component {
        id: overviewPage
        LoginOverviewPage {
            core: app.builtFor
            appCore: app.appCore
        }
    }
    // The other pages from their files: the first frame shows the welcome page only.
    Component {
        id: signInEmailPage
        PageFromFile {
            file: Qt.resolvedUrl("login/SignInEmailPage.qml")
            initialProperties: ({ core: app.builtFor, appCore: app.appCore })
        }
    }
    Component {
        id: signUpEmailPage
        PageFromFile {
            file: Qt.resolvedUrl("login/SignUpEmailPage.qml")
            initialProperties: ({ core: app.builtFor, appCore: app.appCore })
        }
    }
    // The signed-out settings: no account, privacy or dictation sections; back to the welcome page.
    Component {
        id: settingsPage
        PageFromFile {
            file: Qt.resolvedUrl("pages/SettingsPage.qml")
            initialProperties: ({
                appCore: app.appCore,
                backAction: () => app.builtFor.loginBloc.changeState(LoginState.LoginState.overview)
            })
        }
    }
}
