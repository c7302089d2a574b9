import QtQuick

// The window background behind the whole view tree. Until the settings decide between the
// translucent and the opaque look, it is the opaque light one.
Rectangle {
    color: "white"
}
