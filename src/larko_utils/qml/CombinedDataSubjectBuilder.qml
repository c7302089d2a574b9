import QtQuick

// Content that redraws from two subjects: `first` and `second` follow their subjects' latest
// values. While either subject is missing, there is no pair and the content is hidden.
Item {
    id: builder

    required property var firstSubject
    required property var secondSubject
    readonly property bool hasPair: !!firstSubject && !!secondSubject
    readonly property var first: firstSubject ? firstSubject.value : undefined
    readonly property var second: secondSubject ? secondSubject.value : undefined

    visible: hasPair
}
