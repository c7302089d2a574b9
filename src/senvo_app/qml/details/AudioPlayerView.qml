pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Larko.Components
import Senvo.App

// Play or pause, a slider over the recording, and "position / duration". Follows the player
// while shown; the player itself belongs to the recording's controller. Leaving the view
// pauses it, so no sound plays on a page that is gone.
RowLayout {
    id: view

    required property RecordingAudioPlayer player

    spacing: 8

    DetailsIconButton {
        objectName: view.player.playing ? "pauseButton" : "playButton"
        icon: view.player.playing ? "pause" : "play"
        tooltip: view.player.playing ? "Pause" : "Abspielen"
        action: function() {
            if (view.player.playing)
                view.player.pause()
            else
                view.player.play()
        }
    }

    Slider {
        id: slider
        objectName: "playerSlider"
        Layout.fillWidth: true
        from: 0
        to: 1
        enabled: view.player.hasDuration
        Accessible.name: "Position"
        Component.onCompleted: value = view.player.progress
        onMoved: view.player.seekToFraction(value)

        Connections {
            target: view.player
            function onTimesChanged(): void {
                if (!slider.pressed)
                    slider.value = view.player.progress
            }
        }
    }

    Label {
        objectName: "playerTime"
        text: view.player.timeText
        color: Theme.text
        font.pixelSize: 16
    }

    Component.onDestruction: {
        if (view.player)
            view.player.pause()
    }
}
