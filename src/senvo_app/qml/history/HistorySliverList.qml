pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// The recordings of this run and the dictations not stored yet, newest at the bottom: the model's row 0 (the newest) at the
// list's start, which is its bottom edge, older ones upwards. At most 800 wide and centred; it
// opens at the newest and stays scrollable when its content is short.
Item {
    id: historyList

    // Newest first.
    required property RecordingsModel recordings
    required property RecordingActions actions
    required property PendingDictationActions pendingActions

    // "Senden" on a recording.
    signal sendRequested(string recordingId)

    // Brings the newest recording into view, animated over 300 ms with an ease-out curve.
    function scrollToNewest(animated: bool): void {
        scrollAnimation.stop()
        const from = list.contentY
        list.positionViewAtBeginning()
        if (!animated)
            return
        const to = list.contentY
        list.contentY = from
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }

    LimitedSliverPadded {
        id: list
        objectName: "historyList"
        anchors.fill: parent
        verticalLayoutDirection: ListView.BottomToTop
        // Draggable even when the entries fill less than the height.
        boundsBehavior: Flickable.DragOverBounds
        topMargin: 24
        bottomMargin: 28
        spacing: 10
        model: historyList.recordings
        delegate: RecordingTile {
            objectName: "recordingTile"
            width: list.width - list.leftMargin - list.rightMargin
            actions: historyList.actions
            pendingActions: historyList.pendingActions
            onSendRequested: (recordingId) => historyList.sendRequested(recordingId)
        }
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 300
        easing.type: Easing.OutCubic
    }

    Label {
        objectName: "emptyHistoryText"
        anchors.centerIn: parent
        visible: list.count === 0
        text: "Keine Aufnahmen gefunden."
        color: Theme.secondaryText
        font.pixelSize: 15
    }
}
