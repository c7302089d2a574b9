pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// One recording of the history: a card with its shown text, copied on a click. While the
// pointer is on the card (or the card has the keyboard focus) its creation time stands above
// the card's top left corner and a row of actions overlaps its lower edge at the right end.
// Transcripts are shown as plain text, never as markup. A dictation not stored yet (the
// outbox's) shows its recording time and what it is doing instead, plays its audio on a click,
// and offers "Erneut senden" and a deletion.
HoverPopup2 {
    id: tile

    required property string recordingId
    required property string displayText
    required property int status
    required property date createdAt
    required property int pendingState
    required property string pendingText
    required property string nextTryText
    required property RecordingActions actions
    required property PendingDictationActions pendingActions

    // "Senden": the lead opens the recording's details.
    signal sendRequested(string recordingId)

    readonly property bool isPending: pendingState !== RecordingsModel.PendingState.none
    readonly property bool isSending: pendingState === RecordingsModel.PendingState.sending
    readonly property bool isRejected: pendingState === RecordingsModel.PendingState.rejected
    readonly property bool isPlaying: isPending && pendingActions.playingId === recordingId
    readonly property bool canSend: status === RecordingsModel.Status.waiting && !isPending
    // The action row while it exists; the card hands the keyboard focus to it.
    property Item actionRow: null
    property Item cardItem: null

    function copy(): void {
        tile.actions.copyToClipboard(tile.recordingId)
    }

    // "Diktat von 14:32", with the date when it is not today's.
    function pendingTitle(): string {
        const today = ComponentsContext.buildDateTimeText(new Date(), "dd.MM.yyyy")
        const day = ComponentsContext.buildDateTimeText(tile.createdAt, "dd.MM.yyyy")
        const time = ComponentsContext.buildDateTimeText(tile.createdAt, "HH:mm")
        return day === today ? "Diktat von " + time : "Diktat vom " + day + ", " + time
    }

    function pendingDescription(): string {
        const described = tile.pendingTitle() + ", " + tile.pendingText
        return tile.nextTryText.length > 0 ? described + ", " + tile.nextTryText : described
    }

    function togglePlaying(): void {
        tile.pendingActions.togglePlaying(tile.recordingId)
    }

    function deleteQuestion(): string {
        if (tile.isPending)
            return "Bist du sicher, dass du das noch nicht übertragene " + tile.pendingTitle()
                    + " löschen möchtest? Die Aufnahme geht damit verloren."
        return "Bist du sicher, dass du diese Aufzeichnung mit dem Transkript: " + '"' + tile.displayText + '"'
                + " vom " + ComponentsContext.buildDateTimeText(tile.createdAt, "dd.MM.yyyy") + " löschen möchtest?"
    }

    // Deletes only after a confirmation; the list loses the entry through its model.
    function askToDelete(): void {
        // Kept here: the tile may be gone when the answer comes.
        const actions = tile.actions
        const pendingActions = tile.pendingActions
        const pending = tile.isPending
        const id = tile.recordingId
        Modals.confirm(tile, tile.deleteQuestion(), ComponentsContext.deleteAction(), function(confirmed) {
            if (confirmed !== true)
                return
            if (pending)
                pendingActions.discard(id)
            else
                actions.deleteRecording(id)
        })
    }

    child: Component {
        Item {
            id: card
            // Set by HoverPopup2: the pointer is on the card or one of its layers.
            property bool hovered: false
            implicitHeight: cardTappable.implicitHeight

            Tappable {
                id: cardTappable
                objectName: "recordingCard"
                anchors.fill: parent
                scaleOnPress: false
                radius: 12
                backgroundColor: Theme.card
                borderColor: card.hovered ? Theme.primary : "transparent"
                borderWidth: 1.5
                // A pending card keeps room below its state for the action row, which overlaps
                // the card's lower edge: the state stays readable while the actions show.
                implicitHeight: (tile.isPending ? pendingColumn.implicitHeight + 14
                                                : transcript.implicitHeight) + 24
                action: function() {
                    if (tile.isPending)
                        tile.togglePlaying()
                    else
                        tile.copy()
                }
                Accessible.name: tile.isPending ? tile.pendingDescription() : tile.displayText
                // Keyboard users get the actions of the hover popup too: the focused card shows
                // them, and Tab goes on into them.
                onActiveFocusChanged: if (activeFocus) tile.show()
                Component.onCompleted: tile.cardItem = cardTappable
                Keys.onTabPressed: (event) => {
                    event.accepted = tile.layersShown && tile.actionRow !== null
                            && tile.actionRow.focusAction(0, 1)
                }

                Label {
                    id: transcript
                    objectName: "transcript"
                    visible: !tile.isPending
                    x: 12
                    y: 12
                    width: cardTappable.width - 24
                    text: tile.displayText
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: Theme.text
                    font.pixelSize: 15
                }

                // A dictation not stored yet: which one, and what it is doing.
                Column {
                    id: pendingColumn
                    objectName: "pendingDictation"
                    visible: tile.isPending
                    x: 12
                    y: 12
                    width: cardTappable.width - 24
                    spacing: 4

                    Row {
                        spacing: 6
                        LarkoIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: tile.isRejected ? "warning" : (tile.isSending ? "renew" : "history")
                            size: 16
                            color: tile.isRejected ? "#DC2626" : Theme.text
                        }
                        Label {
                            objectName: "pendingTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.pendingTitle()
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: 15
                            font.bold: true
                        }
                    }
                    Label {
                        objectName: "pendingState"
                        width: parent.width
                        text: tile.pendingText
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        // The light theme's red on the card stays above 4.5:1; the dark card
                        // needs a lighter one.
                        color: tile.isRejected ? (Theme.isDark ? "#F87171" : "#B91C1C")
                                               : Theme.text
                        font.pixelSize: 13
                    }
                    Label {
                        objectName: "pendingNextTry"
                        width: parent.width
                        visible: tile.nextTryText.length > 0
                        text: tile.nextTryText
                        textFormat: Text.PlainText
                        color: Theme.secondaryText
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    topContent: Component {
        Rectangle {
            objectName: "recordingTimeBadge"
            property var hide: null
            radius: 6
            color: Theme.primary
            implicitWidth: badgeText.implicitWidth + 12
            implicitHeight: badgeText.implicitHeight + 6
            Label {
                id: badgeText
                anchors.centerIn: parent
                text: ComponentsContext.buildDateTimeText(tile.createdAt, "dd.MM.yyyy HH:mm")
                textFormat: Text.PlainText
                color: Theme.textOnPrimary
                font.pixelSize: 12
            }
        }
    }

    bottomContent: Component {
        Row {
            id: actionRow
            objectName: "recordingActionRow"
            property var hide: null
            spacing: 6
            // The tile may be gone first when the list drops both.
            Component.onDestruction: if (tile && tile.actionRow === actionRow) tile.actionRow = null

            // Every button closes the popup before it acts.
            function closePopup(): void {
                const close = actionRow.hide
                if (typeof close === "function")
                    close()
            }

            // Focuses the first focusable action from `index` in `step` direction; false when
            // there is none.
            function focusAction(index: int, step: int): bool {
                for (let i = index; i >= 0 && i < actionRow.children.length; i += step) {
                    const action = actionRow.children[i]
                    if (action.visible && action.activeFocusOnTab) {
                        action.forceActiveFocus(step > 0 ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                        return true
                    }
                }
                return false
            }

            function holds(item: Item): bool {
                for (let p = item; p; p = p.parent)
                    if (p === actionRow)
                        return true
                return false
            }

            // Tab and Backtab move along the row; Backtab from the first action returns to the
            // card, Tab from the last goes on to what follows the card (the next tile, or the
            // controls below the list). Escape closes the row.
            function moveFocus(from: Item, step: int): void {
                let index = -1
                for (let i = 0; i < actionRow.children.length; ++i)
                    if (actionRow.children[i] === from)
                        index = i
                if (actionRow.focusAction(index + step, step) || !tile.cardItem)
                    return
                if (step < 0) {
                    tile.cardItem.forceActiveFocus(Qt.BacktabFocusReason)
                    return
                }
                // The row's actions follow the card in the chain while the row is shown.
                let next = tile.cardItem.nextItemInFocusChain(true)
                for (let hops = 0; next && hops < 16 && actionRow.holds(next); ++hops)
                    next = next.nextItemInFocusChain(true)
                actionRow.closePopup()
                if (next && !actionRow.holds(next))
                    next.forceActiveFocus(Qt.TabFocusReason)
            }

            Component.onCompleted: {
                tile.actionRow = actionRow
                for (let i = 0; i < actionRow.children.length; ++i) {
                    const child = actionRow.children[i]
                    if (child.tabbed && child.tabbed.connect)
                        child.tabbed.connect(step => actionRow.moveFocus(child, step))
                }
            }
            Keys.onEscapePressed: (event) => {
                if (tile.cardItem)
                    tile.cardItem.forceActiveFocus(Qt.OtherFocusReason)
                actionRow.closePopup()
                event.accepted = true
            }

            RecordingActionButton {
                objectName: "sendButton"
                visible: tile.canSend
                icon: "send"
                text: "Senden"
                action: function() {
                    actionRow.closePopup()
                    tile.sendRequested(tile.recordingId)
                }
            }
            RecordingStatusMark {
                objectName: "submittedMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.status === RecordingsModel.Status.submitted
                icon: "check"
                circleColor: "#16A34A"
                tooltip: "Zum Training eingereicht"
            }
            RecordingStatusMark {
                objectName: "cancelledMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.status === RecordingsModel.Status.cancelled
                icon: "cancel"
                circleColor: "#DC2626"
                accessibleName: "Abgelehnt"
            }
            RecordingActionButton {
                objectName: "playPendingButton"
                visible: tile.isPending
                icon: tile.isPlaying ? "stop" : "play"
                text: tile.isPlaying ? "Anhalten" : "Abspielen"
                action: function() { tile.togglePlaying() }
            }
            RecordingActionButton {
                objectName: "sendPendingButton"
                visible: tile.isPending && !tile.isSending
                icon: "refresh"
                text: "Erneut senden"
                action: function() {
                    actionRow.closePopup()
                    tile.pendingActions.sendNow(tile.recordingId)
                }
            }
            RecordingActionButton {
                objectName: "copyButton"
                visible: !tile.isPending
                icon: "copy"
                text: "Kopieren"
                action: function() {
                    actionRow.closePopup()
                    tile.copy()
                }
            }
            RecordingActionButton {
                objectName: "deleteButton"
                // A dictation being sent may be stored any moment; it can be deleted then.
                visible: !tile.isSending
                icon: "delete"
                text: "Löschen"
                action: function() {
                    actionRow.closePopup()
                    tile.askToDelete()
                }
            }
        }
    }
}
