import QtQuick

// Content that redraws from one subject: children bind to `value`, which follows every value
// the subject publishes (equal ones included), starting with its current one.
Item {
    id: builder

    required property var subject
    readonly property var value: subject ? subject.value : undefined
}
