pragma ComponentBehavior: Bound
import QtQuick
import Senvo.App

// A signed-in page whose screen comes later: its frame, title and back action.
AuthenticatedDesktopContainer {
    objectName: "pendingPage"
}
