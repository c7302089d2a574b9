pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// A categorised, rated feedback to the backend. Each visit has its own form, which starts at
// "Allgemeines Feedback", 5 and an empty text; after sending, the page goes back.
AuthenticatedDesktopContainer {
    id: page

    // Owned by this page: dropped with it.
    readonly property FeedbackBloc bloc: page.core.createFeedbackBloc(page)
    // Cleared when the page goes, so that a late end of the sending does not go back twice.
    property var liveness: ({ alive: true })

    function submit(): void {
        const liveness = page.liveness
        page.bloc.submit().then(() => {
            if (liveness.alive)
                page.core.navigationBloc.goBack()
        })
    }

    objectName: "feedbackPage"
    title: "Feedback"
    pageState: NavigationPage.NavigationPage.Feedback
    Component.onDestruction: page.liveness.alive = false

    Flickable {
        id: scroller
        objectName: "feedbackScroller"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(scroller.width - 32, 600)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 12

            LarkoGradientCard {
                Layout.fillWidth: true
                // Two one-line texts beside a 44-high icon box, with a margin of 16 around.
                Layout.preferredHeight: 76
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    Rectangle {
                        implicitWidth: 44
                        implicitHeight: 44
                        radius: 12
                        color: Theme.primary
                        LarkoIcon {
                            anchors.centerIn: parent
                            name: "feedback"
                            size: 24
                            color: "white"
                        }
                    }
                    ColumnLayout {
                        id: headerTexts
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: "Dein Feedback ist uns wichtig!"
                            color: Theme.primary
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Hilf uns dabei, Senvo zu verbessern"
                            color: Theme.secondaryText
                            font.pixelSize: 13
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            SectionHeader {
                text: "Kategorie"
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [
                        { value: FeedbackCategory.FeedbackCategory.bug, text: "Fehler melden" },
                        { value: FeedbackCategory.FeedbackCategory.general, text: "Allgemeines Feedback" },
                        { value: FeedbackCategory.FeedbackCategory.featureRequest, text: "Feature-Wunsch" }
                    ]
                    delegate: CategoryChip {
                        id: chip
                        required property var modelData
                        text: chip.modelData.text
                        selected: page.bloc.category === chip.modelData.value
                        action: () => page.bloc.category = chip.modelData.value
                    }
                }
            }

            SectionHeader {
                text: "Bewertung"
            }
            Label {
                Layout.fillWidth: true
                text: "Wie bewerten Deine bisherige Erfahrung mit Senvo?"
                color: Theme.secondaryText
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Row {
                spacing: 4
                Repeater {
                    model: 5
                    delegate: RatingButton {
                        id: step
                        required property int index
                        value: step.index + 1
                        lit: step.value <= page.bloc.rating
                        action: () => page.bloc.rating = step.value
                    }
                }
            }

            SectionHeader {
                text: "Dein Feedback"
            }
            Label {
                Layout.fillWidth: true
                text: "Teilen uns deine Gedanken, Verbesserungsvorschläge oder Probleme mit."
                color: Theme.secondaryText
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            StyledTextfield {
                objectName: "feedbackTextField"
                Layout.fillWidth: true
                hint: "Beschreiben Sie Ihr Feedback hier..."
                accessibleName: "Dein Feedback"
                minLines: 4
                maxLines: 6
                text: page.bloc.textController.text
                onChange: newText => page.bloc.textController.text = newText
            }

            BusyButton {
                objectName: "feedbackSubmitButton"
                Layout.fillWidth: true
                label: page.bloc.isSubmitting ? "Wird gesendet..." : "Feedback senden"
                idleIcon: "send"
                busy: page.bloc.isSubmitting
                canRun: page.bloc.hasText
                onRun: page.submit()
            }
        }

        KeepFocusInView { flickable: scroller }
    }
}
