pragma ComponentBehavior: Bound
import QtQuick
import Larko.Components
import Senvo.App

// Stands in for the history page until it is built.
AuthenticatedDesktopContainer {
    objectName: "historyPage"
    pageState: NavigationPage.NavigationPage.History
    title: "Verlauf"
}
