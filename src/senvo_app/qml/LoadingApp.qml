import QtQuick
import QtQuick.Controls

// While nothing is known about the session, and while the signed-in root is built.
Item {
    objectName: "loadingApp"

    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
