#pragma once

#include "larko_utils/data_subject/stream.h"
#include "larko_utils/data_subject/subscription.h"
#include "senvo_native_tools/audio_recorder/platform_audio_recorder.h"

namespace senvo {

class AppSettingsBloc;
class SoundCuePlayer;

// Plays the start cue when a dictation's capture goes live (its first samples arrived, so the
// microphone really hears the user) and the stop cue when that capture has ended, while the
// settings ask for cues. The cues never hold up the capture: playing only queues them.
class SoundCues {
public:
    SoundCues(AppSettingsBloc& settings, const larko::Stream<CaptureEvent>& captures,
              SoundCuePlayer& player);

private:
    AppSettingsBloc& settings_;
    SoundCuePlayer& player_;
    larko::Subscription settingsSubscription_;
    larko::Subscription captureSubscription_;
};

} // namespace senvo
