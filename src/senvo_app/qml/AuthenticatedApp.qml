import QtQuick
import Larko.Utils
import Senvo.App

// The signed-in app: the signed-in controllers above the signed-in pages.
MultiBlocProvider {
    id: app

    required property AuthenticatedCore core

    objectName: "authenticatedApp"
    definers: core ? core.blocDefiners : []

    Item {}
}
