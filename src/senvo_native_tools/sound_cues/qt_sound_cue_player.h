#pragma once

#include "sound_cue_player.h"

#include <QObject>
#include <QUrl>

#include <array>
#include <memory>

namespace senvo {

// The cues through a QAudioSink on the system's default output: the WAV files compiled into the
// program (written by cue_sound_writer at build time) are decoded once by `prepare` and played
// from memory. A play is queued on the event loop, so the caller (the capture's read handler)
// never waits for the sound output to open. (Qt 6.4's QSoundEffect stays silent on PulseAudio
// here, which is why the sink is driven directly.)
class QtSoundCuePlayer final : public QObject, public SoundCuePlayer {
    Q_OBJECT

public:
    QtSoundCuePlayer();
    ~QtSoundCuePlayer() override;

    void prepare() override;
    void play(SoundCue cue) override;

    // Where the compiled-in sounds are.
    static QUrl soundUrl(SoundCue cue);

private:
    struct Sound; // the decoded samples and their sink

    void start(Sound& sound);

    bool prepared_ = false;
    std::array<std::unique_ptr<Sound>, 2> sounds_;
};

} // namespace senvo
