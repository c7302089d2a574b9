import QtQuick

// A page or app made from its file when it is shown, rather than named as a type: the file, the
// files it names and the modules only they import are then not loaded before the first frame of
// whatever can show it. The properties are set as the object is made, required ones included.
Loader {
    required property url file
    required property var initialProperties

    focus: true
    Component.onCompleted: setSource(file, initialProperties)
}
