#pragma once

#include "audio_input_device.h"

#include <optional>

namespace senvo {

// How the captured audio is encoded into the recording file.
enum class AudioEncoder { flac, wav };

// Everything a capture or pre-warm is started with. The dictation client fixes these values in
// SenvoAudioRecorder; the platform recorder must honour every one of them.
struct RecordConfig {
    AudioEncoder encoder = AudioEncoder::flac;
    int sampleRate = 16000;
    int numChannels = 1;
    // Meaningful for lossy encoders only; FLAC and WAV are lossless and ignore it.
    int bitRate = 128000;
    // Nothing means the system's default input.
    std::optional<AudioInputDevice> device;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;

    friend bool operator==(const RecordConfig&, const RecordConfig&) = default;
};

// One level reading of the running capture, both values in dBFS (0 is full scale).
struct Amplitude {
    double current = 0;
    double max = 0;
};

} // namespace senvo
