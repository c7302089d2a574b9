pragma ComponentBehavior: Bound
import QtQuick
import Senvo.App

// The frame of the signed-out pages: the settings button opens the login settings, the logo
// returns to the welcome page.
DesktopContainer {
    id: container

    required property LoginCore core
    required property AppCore appCore

    windowActions: appCore.window
    settingsAction: () => container.core.loginBloc.changeState(LoginState.LoginState.settings)
    logoAction: () => container.core.loginBloc.changeState(LoginState.LoginState.overview)
}
