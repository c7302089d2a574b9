pragma ComponentBehavior: Bound
import QtQuick
import Larko.Utils
import Senvo.App

// The window background behind the whole view tree, as the settings ask: the translucent fill,
// or an opaque white or black one. AppLook reports it opaque where the desktop cannot show a
// translucent window. The content stays where it is when the look changes.
Item {
    id: container

    required property AppLook look
    default property alias content: holder.data

    readonly property bool dark: look.brightness === Brightness.Brightness.dark

    Rectangle {
        objectName: "opaqueBackground"
        anchors.fill: parent
        visible: !container.look.translucent
        color: container.dark ? "black" : "white"
    }

    PlatformTranslucentContainer {
        anchors.fill: parent
        visible: container.look.translucent
        look: container.look
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
