#include "sound_cues.h"

#include "larko_utils/log/log.h"
#include "senvo_db/src/db/app_settings/app_settings_bloc.h"
#include "senvo_native_tools/sound_cues/sound_cue_player.h"

namespace senvo {

SoundCues::SoundCues(AppSettingsBloc& settings, const larko::Stream<CaptureEvent>& captures,
                     SoundCuePlayer& player)
    : settings_(settings)
    , player_(player) {
    // The sounds are loaded once cues are wanted, so the first cue is not late; a client
    // without cues never opens the sound output.
    settingsSubscription_ =
        settings_.appSettings.listen([this](const std::optional<AppSettings>& s) {
            if (s && s->soundCues)
                player_.prepare();
        });
    captureSubscription_ = captures.listen([this](CaptureEvent event) {
        // A cut capture reports `ended` right after: one stop cue.
        if (event == CaptureEvent::cut || !settings_.currentAppSettings().soundCues)
            return;
        const bool live = event == CaptureEvent::live;
        larko::logLine(live ? QStringLiteral("Sound cue: the microphone is live")
                            : QStringLiteral("Sound cue: the recording has ended"));
        player_.play(live ? SoundCue::start : SoundCue::stop);
    });
}

} // namespace senvo
