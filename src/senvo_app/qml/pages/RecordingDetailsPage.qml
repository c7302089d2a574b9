pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Larko.Components
import Senvo.App

// One dictation of the history: listen to it, correct its transcript, save a copy of its
// audio and submit it for training. Back goes back in the navigation and closes the recording.
AuthenticatedDesktopContainer {
    id: page

    readonly property RecordingDetailsBloc detailsBloc: core.recordingDetailsBloc
    readonly property RecordingDetailsController controller: detailsBloc.controller
    // The controller the details view is made for. It only ever changes to the next controller:
    // when the bloc lets go of one, the view goes first and never sees "none".
    property RecordingDetailsController shownController: null
    onControllerChanged: if (page.controller) page.shownController = page.controller
    Component.onCompleted: page.shownController = page.controller

    objectName: "recordingDetailsPage"
    pageState: NavigationPage.NavigationPage.RecordingDetails
    title: "Fürs Training freigeben"
    backAction: function() {
        page.core.navigationBloc.goBack()
        page.detailsBloc.clearData()
    }

    BusyIndicator {
        objectName: "detailsProgress"
        anchors.centerIn: parent
        visible: !page.controller
        running: visible
    }

    ComponentSlot {
        anchors.fill: parent
        fillWidth: true
        fillHeight: true
        sourceComponent: page.controller && page.shownController === page.controller ? details : null
    }

    Component {
        id: details
        RecordingDetailsView {
            controller: page.shownController
        }
    }
}
