import QtQuick
import Senvo.App

// A level history 500 wide and a level meter, given their levels directly.
Item {
    id: host

    property list<real> amplitudes: []

    width: 500
    height: 40

    AmplitudeHistory {
        objectName: "amplitudeHistory"
        width: 500
        height: 24
        amplitudes: host.amplitudes
    }
    SenvoAudioVuMeter {
        objectName: "vuMeter"
        y: 30
        amplitudes: host.amplitudes
    }
}
