#pragma once

#include "app_loader.h"
#include "blocs/dictation_recording_controller.h"

#include <QIcon>
#include <QString>

namespace senvo {

// What the tray icon tells at a glance. It is the dictation status the home screen shows,
// folded into what matters from the corner of the screen.
enum class TrayState {
    // The client is starting, or the signed-in app is being built.
    loading,
    // Nobody is signed in: no dictation possible.
    signedOut,
    // Signed in and ready: no dictation yet, or the last one finished.
    idle,
    recording,
    // The recording is read and transcribed.
    converting,
    // The last dictation failed; the home screen explains why.
    error,
};

// The tray's state for the app the window shows and, in the signed-in app, its dictation status.
TrayState trayStateFor(AppLoader::Choice app, DictationRecordingStatus status);

// The icon's tooltip, in the interface's language: the state, then how many dictations wait in
// the outbox (none: no line), then the latest dictation sent from there (empty: no line).
QString trayToolTip(TrayState state, int waitingDictations = 0,
                    const QString& latestLateDelivery = {});

// The logo's disc in the state's colour: blue when ready, red while recording, amber while
// converting, grey while no dictation is possible; a failure shows an exclamation mark instead of
// the wave.
QIcon trayIcon(TrayState state);

} // namespace senvo
