#pragma once

namespace senvo {

enum class SoundCue {
    // The microphone is live: the dictation's capture has its first samples.
    start,
    // The dictation's capture has ended.
    stop,
};

// Plays the dictation's short sound cues on the system's default output.
class SoundCuePlayer {
public:
    virtual ~SoundCuePlayer() = default;

    // Loads the sounds so that a later play starts at once; nothing happens a second time.
    virtual void prepare() = 0;
    // Starts the cue and returns at once, before it is heard; prepares first if needed.
    virtual void play(SoundCue cue) = 0;
};

} // namespace senvo
